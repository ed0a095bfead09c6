#pragma once
// The path window TForm3: the install path and program group, the change-path button, Next (the
// installation engine) and Previous; during the installation the gauge, at the end the end picture.

#include "installkit/qt/picture_window.h"
#include "setup/form3_core.h"

namespace tavorin::setup {

struct Wizard;

class TForm3 : public installkit::PictureWindow, public EngineView {
    Q_OBJECT
public:
    explicit TForm3(Wizard& wizard);

    void NextClick();
    void changeClick();
    void cancelClick();
    void OkExitClick();

    QString pathText() const;
    void setPathText(const QString& path);
    Installer& installer() { return installer_; }
    installkit::Gauge* gauge() const { return gauge_; }

    // EngineView
    void processEvents() override;
    void hideStartButtons() override;
    void showProgress(int64_t maximum) override;
    void setGaugePosition(int64_t position) override;
    void setFileName(const std::string& text) override;
    void showEndScreen(bool newerSystem) override;

protected:
    void enterPressed() override;
    void escapePressed() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    Wizard& wizard_;
    Installer installer_;
    installkit::Gauge* gauge_ = nullptr;
    bool running_ = false;
};

} // namespace tavorin::setup
