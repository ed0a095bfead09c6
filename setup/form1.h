#pragma once
// The welcome window TForm1: Next leads to the path window; the window can be dragged by its picture.

#include "installkit/qt/picture_window.h"

namespace tavorin::setup {

struct Wizard;

class TForm1 : public installkit::PictureWindow {
    Q_OBJECT
public:
    explicit TForm1(Wizard& wizard);
    // The creation handler found the library installed and started it.
    bool startedInstalled() const { return startedInstalled_; }
    void NextClick();

protected:
    void enterPressed() override;
    void escapePressed() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    Wizard& wizard_;
    bool startedInstalled_ = false;
};

} // namespace tavorin::setup
