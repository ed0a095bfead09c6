#pragma once
// The enlarged page window help_main2: the page named by help_n in a resizable window with a title
// bar and nothing else; it erases the enlarged copy when it closes.

#include "reader/help/help_main.h"
#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <QWidget>

namespace tavorin {

class WebBrowser;

class HelpMain2 : public HelpForm {
    Q_OBJECT
public:
    HelpMain2(SharedState& state, const PathResolver& paths, QWidget* parent = nullptr);
    WebBrowser* webBrowser() const { return web_; }
    QString address() const { return address_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    WebBrowser* web_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QString address_;
    QPoint dragFrom_;
};

// Opens the enlarged page window modally in the application window and returns when it is closed.
void openHelpMain2();

} // namespace tavorin
