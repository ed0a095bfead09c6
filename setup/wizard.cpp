/*
 * Builds the setup windows, places the exit question over the one that asks, and picks the folder
 * setup starts from. create() must have returned true before confirmExit(), which uses form5
 * unchecked.
 */
#include "setup/wizard.h"

#include "setup/form1.h"
#include "setup/form3.h"
#include "setup/form4.h"
#include "setup/form5.h"

#include <cstdlib>

namespace tavorin::setup {

Wizard::Wizard(installkit::Platform p, QString pictures, std::string start)
    : platform(std::move(p)), pictureDir(std::move(pictures)), startDirectory(std::move(start)),
      exitProgram([] { std::exit(0); }) {}

// Reverse order of creation; windows that create() never reached are still null, which delete
// accepts.
Wizard::~Wizard() {
    delete form5;
    delete form4;
    delete form3;
    delete form1;
}

bool Wizard::create() {
    form1 = new TForm1(*this);
    if (form1->startedInstalled()) return false;
    form3 = new TForm3(*this);
    form4 = new TForm4(*this);
    form5 = new TForm5(*this);
    return true;
}

void Wizard::confirmExit() {
    // Over the window that asks, whose artwork it shows dimmed: the welcome window may have been dragged.
    const bool overPathWindow = form3 && form3->isVisible();
    if (overPathWindow)
        form5->move(form3->pos());
    else if (form1->isVisible())
        form5->move(form1->pos());
    else
        form5->centre();
    // Null when the path window is not showing, so no gauge is handed over.
    form5->showProgressOf(overPathWindow ? form3->gauge() : nullptr);
    form5->exec();
}

std::string startDirectoryFor(const std::string& workingDir, const std::string& programDir,
                              installkit::Files& files) {
    // For "/mnt/d" this looks for the folder "/mnt/d/CAB"; programDir is returned without such a
    // check.
    if (files.isDirectory(files.resolve(workingDir + "/CAB"))) return workingDir;
    return programDir;
}

} // namespace tavorin::setup
