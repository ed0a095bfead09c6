/*
 * Asks whether to leave setup: confirming calls the wizard's exitProgram and then accepts the
 * dialog, cancelling only rejects it, and Enter and Escape run the same two handlers as the
 * buttons.
 */
#include "setup/form5.h"

#include "setup/form5_layout.h"
#include "setup/wizard.h"

namespace tavorin::setup {

TForm5::TForm5(Wizard& wizard) : PictureWindow(layout::kForm5Layout, wizard.pictureDir), wizard_(wizard) {
    setModal(true);
    connect(hotSpot("Ok"), &installkit::HotSpot::clicked, this, &TForm5::OkClick);
    connect(hotSpot("Label1"), &installkit::HotSpot::clicked, this, &TForm5::Label1Click);
}

// Copies the gauge's values once, with no link kept to it; null or a hidden gauge hides this one.
void TForm5::showProgressOf(const installkit::Gauge* copying) {
    installkit::Gauge* kept = gauge("Gauge1");
    if (copying && copying->isVisible()) {
        kept->setMaximum(copying->maximum());
        kept->setPosition(copying->position());
        kept->show();
    } else {
        kept->hide();
    }
}

void TForm5::OkClick() {
    wizard_.exitProgram();
    accept();
}

void TForm5::Label1Click() {
    reject();
}

void TForm5::enterPressed() {
    OkClick();
}

void TForm5::escapePressed() {
    Label1Click();
}

} // namespace tavorin::setup
