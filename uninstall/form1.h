#pragma once
// The uninstaller's window TForm1: Confirm (or Enter) runs the removal, Cancel (or Escape) ends the
// program at once, touching nothing.

#include "installkit/qt/picture_window.h"
#include "uninstall/form1_core.h"

#include <functional>

namespace tavorin::uninstall {

class TForm1 : public installkit::PictureWindow, public RemovalView {
    Q_OBJECT
public:
    TForm1(installkit::Platform& platform, const QString& pictureDir);

    void okClick();
    void cancelClick();
    // Ends the program at once (tests record it instead).
    std::function<void()> exitProgram;

    // RemovalView
    void setBusy(bool busy) override;
    void message(const std::string& text, bool warning) override;

protected:
    void enterPressed() override;
    void escapePressed() override;

private:
    installkit::Platform& platform_;
    bool running_ = false;
};

} // namespace tavorin::uninstall
