/*
 * Ties the window's two hot spots and the Enter and Escape keys to the removal and the exit. The
 * window is also the view that Remover reports to, so the busy cursor and the messages come back
 * here during the run.
 */
#include "uninstall/form1.h"

#include "uninstall/form1_layout.h"

#include <QApplication>

#include <cstdlib>

namespace tavorin::uninstall {

TForm1::TForm1(installkit::Platform& platform, const QString& pictureDir)
    : PictureWindow(layout::kForm1Layout, pictureDir), exitProgram([] { std::exit(0); }),
      platform_(platform) {
    connect(hotSpot("ok"), &installkit::HotSpot::clicked, this, &TForm1::okClick);
    connect(hotSpot("cancel"), &installkit::HotSpot::clicked, this, &TForm1::cancelClick);
    centre();
}

void TForm1::okClick() {
    // A second click or Enter during the run must not start another removal. The flag is not
    // reset, because the program ends after the run.
    if (running_) return;
    running_ = true;
    Remover(platform_).RemoveProgramFiles(*this);
    exitProgram();
}

void TForm1::cancelClick() {
    exitProgram();
}

void TForm1::setBusy(bool busy) {
    // Qt stacks override cursors, so each call with true needs one with false.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::message(const std::string& text, bool warning) {
    installkit::showMessage(this, warning ? QMessageBox::Warning : QMessageBox::Information, windowTitle(),
                            installkit::fromNative(text));
}

void TForm1::enterPressed() {
    okClick();
}

void TForm1::escapePressed() {
    cancelClick();
}

} // namespace tavorin::uninstall
