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

    QWidget* sizeGrip() const { return grip_; }
    static constexpr int kTitleHeight = 26;
    static constexpr int kBorder = 5; // the edges that resize the window

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Which edges a point of the window lies on (Qt::Edges), none inside.
    Qt::Edges edgesAt(QPoint p) const;
    void press(QPoint global, Qt::Edges edges, bool moving);
    void drag(QPoint global);

    WebBrowser* web_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QWidget* grip_ = nullptr;
    QString address_;
    // The gesture under way: moving by the title bar, or resizing by edges (the grip is the bottom
    // left corner, right to left).
    bool moving_ = false;
    Qt::Edges resizing_;
    QPoint pressedAt_; // global
    QRect startGeometry_;
};

// Opens the enlarged page window modally in the application window and returns when it is closed.
void openHelpMain2();

} // namespace tavorin
