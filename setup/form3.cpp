/*
 * Carries out the wizard's step where the install path is confirmed and the files are copied. The
 * path label holds the chosen path; NextClick reads it once and hands it to the engine, which
 * calls back into this window for its buttons, gauge and file name. The engine lets pending window
 * messages through while it works, so clicks can arrive in the middle of a run, and running_ keeps
 * them from starting a second one. That flag is not cleared again, even after an error.
 */
#include "setup/form3.h"

#include "setup/form1.h"
#include "setup/form3_layout.h"
#include "setup/form4.h"
#include "setup/form4_core.h"
#include "setup/wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>

namespace tavorin::setup {

namespace {
void message(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    installkit::showMessage(parent, icon, QString::fromUtf8("برنامه نصب "), text);
}
} // namespace

TForm3::TForm3(Wizard& wizard)
    : PictureWindow(layout::kForm3Layout, wizard.pictureDir), wizard_(wizard),
      installer_(wizard.platform, wizard.startDirectory) {
    // This class's own gauge() hides the base class's gauge(name), so the call has to name the
    // base.
    gauge_ = PictureWindow::gauge("Gauge1");
    // Labels that show paths read left to right.
    for (const char* name : {"path", "Group", "FileNameLabel"}) {
        label(name)->setLayoutDirection(Qt::LeftToRight);
        label(name)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    label("FileNameLabel")->setStyleSheet("color: #2A2520; font-size: 11px;");
    label("wait")->setAlignment(Qt::AlignCenter);
    label("wait")->setStyleSheet("color: #1B3557; font-weight: bold;");
    for (const char* name : {"wait", "FileNameLabel"})
        label(name)->hide();
    // enterPressed goes by which button is hidden, so OkExit has to start hidden or Enter would
    // leave setup at once.
    hotSpot("OkExit")->hide();
    connect(hotSpot("Next"), &installkit::HotSpot::clicked, this, &TForm3::NextClick);
    connect(hotSpot("change"), &installkit::HotSpot::clicked, this, &TForm3::changeClick);
    connect(hotSpot("cancel"), &installkit::HotSpot::clicked, this, &TForm3::cancelClick);
    connect(hotSpot("OkExit"), &installkit::HotSpot::clicked, this, &TForm3::OkExitClick);
    FormCreate();
    centre();
}

void TForm3::FormCreate() {
    setPathText(installkit::fromNative(installer_.defaultPath()));
    label("Group")->setText(QString::fromStdString(installer_.names.programGroup));
}

QString TForm3::pathText() const {
    return label("path")->text();
}

void TForm3::setPathText(const QString& path) {
    label("path")->setText(path);
    label("path")->setToolTip(path); // a long path shows whole where the box cuts it short
}

void TForm3::changeClick() {
    const std::string start =
        chooserStart(*wizard_.platform.files, installkit::toNative(pathText()),
                     installer_.names.installFolder, wizard_.platform.folders->defaultInstallParent());
    wizard_.form4->openAt(installkit::fromNative(start));
    wizard_.form4->move(pos()); // over this window, whose artwork it shows dimmed
    wizard_.form4->exec();
}

void TForm3::cancelClick() {
    // After a failed copy running_ is still true, so a half-finished installation offers no way
    // back to the welcome window.
    if (running_) return;
    wizard_.form1->show();
    wizard_.form1->activateWindow();
    hide();
}

void TForm3::OkExitClick() {
    wizard_.exitProgram();
}

void TForm3::NextClick() {
    if (running_ || installer_.started()) return;
    // Set before the engine starts, because run processes window messages and another click or
    // Enter would come back into this method.
    running_ = true;
    try {
        installer_.run(installkit::toNative(pathText()), *this);
    } catch (const FatalError& e) {
        message(this, e.icon == FatalError::Icon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                QString::fromUtf8(e.message));
        wizard_.exitProgram();
    } catch (const installkit::InstallError& e) {
        // The run stops here; the window keeps its installing state and Escape still leaves.
        message(this, QMessageBox::Critical, installkit::fromNative(e.what()));
    }
}

void TForm3::processEvents() {
    QCoreApplication::processEvents();
}

void TForm3::hideStartButtons() {
    hotSpot("Next")->hide();
    hotSpot("cancel")->hide();
}

// The maximum comes in units of 1000 bytes and is 0 when the files have 500 bytes or less in
// total.
void TForm3::showProgress(int64_t maximum) {
    label("wait")->show();
    gauge_->setMaximum(maximum);
    gauge_->setPosition(0);
    gauge_->show();
    label("FileNameLabel")->show();
}

void TForm3::setGaugePosition(int64_t position) {
    gauge_->setPosition(position);
}

void TForm3::setFileName(const std::string& text) {
    label("FileNameLabel")->setText(installkit::fromNative(text));
}

void TForm3::showEndScreen(bool newerSystem) {
    for (const char* name : {"wait", "path", "Group", "FileNameLabel"})
        label(name)->hide();
    gauge_->hide();
    hotSpot("cancel")->hide();
    hotSpot("change")->hide();
    showPicture(endPicture(newerSystem));
    hotSpot("Next")->hide();
    hotSpot("OkExit")->show();
}

// isHidden asks about the button's own state and not whether the window is on screen. While files
// are copied both buttons are hidden and Enter does nothing; on the end screen OkExit is shown and
// takes over from Next.
void TForm3::enterPressed() {
    if (!hotSpot("OkExit")->isHidden())
        OkExitClick();
    else if (!hotSpot("Next")->isHidden())
        NextClick();
}

void TForm3::escapePressed() {
    wizard_.confirmExit();
}

void TForm3::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open; leaving is up to confirmExit.
    e->ignore();
    wizard_.confirmExit();
}

} // namespace tavorin::setup
