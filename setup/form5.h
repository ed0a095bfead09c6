#pragma once
// The exit confirmation TForm5: Confirm ends setup at once, Cancel (or Escape) closes the question and
// leaves the window below as it was.

#include "installkit/qt/picture_window.h"

namespace tavorin::setup {

struct Wizard;

class TForm5 : public installkit::PictureWindow {
    Q_OBJECT
public:
    explicit TForm5(Wizard& wizard);
    void OkClick();
    void Label1Click();
    // Shows the copy's gauge as it stands (the copy waits for the answer), or none.
    void showProgressOf(const installkit::Gauge* copying);

protected:
    void enterPressed() override;
    void escapePressed() override;

private:
    Wizard& wizard_;
};

} // namespace tavorin::setup
