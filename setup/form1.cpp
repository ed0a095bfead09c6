#include "setup/form1.h"

#include "setup/form1_core.h"
#include "setup/form1_layout.h"
#include "setup/form3.h"
#include "setup/wizard.h"

#include <QCloseEvent>

namespace tavorin::setup {

TForm1::TForm1(Wizard& wizard) : PictureWindow(layout::kForm1Layout, wizard.pictureDir), wizard_(wizard) {
    FormCreate();
    connect(hotSpot("Next"), &installkit::HotSpot::clicked, this, &TForm1::NextClick);
    connect(hotSpot("Next"), &installkit::HotSpot::doubleClicked, this, &TForm1::NextClick);
    setDraggable(true); // by its picture, as a caption bar would move it
    centre();
}

// The already-installed check: an installed reader is started instead of installing again.
void TForm1::FormCreate() {
    if (const auto program = installedProgram(wizard_.platform)) {
        startInstalled(wizard_.platform, *program);
        startedInstalled_ = true;
    }
}

void TForm1::NextClick() {
    if (!isVisible()) return;
    wizard_.form3->show();
    wizard_.form3->activateWindow();
    hide();
}

void TForm1::enterPressed() {
    NextClick();
}

void TForm1::escapePressed() {
    wizard_.confirmExit();
}

void TForm1::closeEvent(QCloseEvent* e) {
    e->ignore();
    wizard_.confirmExit();
}

} // namespace tavorin::setup
