/*
 * Shows a help page in a form that the user can move and resize by mouse within its parent widget.
 * A press records the pointer's global position, the form's geometry and what was gripped; moves
 * then derive a new geometry from that record, and a release clears the grip. Presses on the
 * corner grip arrive through the event filter and join the same path. A changed size brings a
 * resize event, which lays out the children again.
 */
#include "reader/help/help_main2.h"

#include "reader/help/help_main.h"
#include "reader/help/help_main_core.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser.h"
#include "reader/startup/app_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

namespace tavorin {

namespace {
// Also the limit in drag: with setMinimumSize alone, pulling the left or top edge past the minimum
// would push the form along instead of stopping.
constexpr QSize kMinimumSize(320, 200);

// The corner grip: the style's size grip, drawn for the bottom left corner.
class Grip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionSizeGrip o;
        o.initFrom(this);
        o.corner = Qt::BottomLeftCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &o, &p, this);
    }
};
} // namespace

HelpMain2::HelpMain2(SharedState& state, const PathResolver& paths, QWidget* parent)
    : HelpForm(state, parent) {
    setUpForm(this, "help_main2", QString());
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt holds back a hidden widget's resize event until it is shown, so resizeEvent finds the
    // children below already made.
    resize(960, 700);

    // Forms lie frameless inside the application window: the title bar with the icon and the close
    // button is the window's own, and a size grip makes it resizable.
    titleBar_ = new QWidget(this);
    titleBar_->setObjectName("titleBar");
    titleBar_->setAutoFillBackground(true);
    titleBar_->setStyleSheet("QWidget#titleBar { background: #2b4a7a; }");
    titleBar_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* row = new QHBoxLayout(titleBar_);
    row->setContentsMargins(6, 2, 6, 2);
    auto* icon = new QLabel(titleBar_);
    icon->setPixmap(QIcon(toQPath(paths.resolve("image\\main.ico"))).pixmap(18, 18));
    row->addWidget(icon);
    row->addStretch(1);
    auto* close = new QToolButton(titleBar_);
    close->setObjectName("close");
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setStyleSheet("QToolButton { color: white; border: none; padding: 0 6px; }");
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    row->addWidget(close);

    web_ = new WebBrowser(this);
    web_->setObjectName("WebBrowser");
    const std::string address = helpAddress(state_, pathText(paths.baseDir()));
    address_ = toQ(address);
    web_->navigate(helpUrl(address));
    // The enlarged copy of an Uthmani page holds its marks.
    if (markHeldAsReference(state_.BackForwardHelp)) web_->useMarksFonts();

    // Forms are child widgets of the application window, which no system size grip or window manager
    // resizes: the window moves and resizes itself, within the application window.
    setMouseTracking(true);
    // Tracking is set per widget: without it here, moves with no button held over the bar would
    // not reach mouseMoveEvent, and the top edge would show no resize cursor.
    titleBar_->setMouseTracking(true);
    grip_ = new Grip(this);
    grip_->setObjectName("sizeGrip");
    grip_->setCursor(Qt::SizeBDiagCursor);
    grip_->installEventFilter(this);
    setMinimumSize(kMinimumSize);
}

void HelpMain2::resizeEvent(QResizeEvent*) {
    titleBar_->setGeometry(0, 0, width(), kTitleHeight);
    // The strips left free at the sides and the bottom let the form itself get the mouse there;
    // the view would take it otherwise.
    web_->setGeometry(kBorder, kTitleHeight, width() - 2 * kBorder, height() - kTitleHeight - kBorder);
    grip_->setGeometry(0, height() - 16, 16, 16);
    grip_->raise();
}

Qt::Edges HelpMain2::edgesAt(QPoint p) const {
    Qt::Edges e;
    if (p.x() < kBorder) e |= Qt::LeftEdge;
    if (p.x() >= width() - kBorder) e |= Qt::RightEdge;
    if (p.y() < kBorder) e |= Qt::TopEdge;
    if (p.y() >= height() - kBorder) e |= Qt::BottomEdge;
    return e;
}

void HelpMain2::press(QPoint global, Qt::Edges edges, bool moving) {
    resizing_ = edges;
    // An edge wins over moving, so the topmost strip of the title bar resizes.
    moving_ = moving && !edges;
    pressedAt_ = global;
    startGeometry_ = geometry();
}

void HelpMain2::drag(QPoint global) {
    // Measured from the press, not from the last move, so a pointer that overshoots a limit and
    // comes back meets the edge where it left it.
    const QPoint d = global - pressedAt_;
    const QRect area = parentWidget() ? parentWidget()->rect() : QRect(QPoint(), QSize(1 << 16, 1 << 16));
    QRect g = startGeometry_;
    // The upper bounds are held at 0 or more because std::clamp needs them no lower than the lower
    // ones: a form 960 wide in an area 800 wide gets 0 to 0, not 0 to -160.
    if (moving_) {
        // The title bar, close button included, stays inside the application window.
        g.moveTo(std::clamp(g.x() + d.x(), 0, std::max(0, area.width() - g.width())),
                 std::clamp(g.y() + d.y(), 0, std::max(0, area.height() - kTitleHeight)));
        move(g.topLeft());
        return;
    }
    // QRect::right() is left + width - 1, hence the ones below. With left 100 and width 400, right
    // is 499: the left edge stops at 499 + 1 - 320 = 180, the right edge at 100 + 320 - 1 = 419,
    // both leaving a width of 320.
    const int minW = kMinimumSize.width(), minH = kMinimumSize.height();
    if (resizing_ & Qt::LeftEdge) g.setLeft(std::clamp(g.left() + d.x(), 0, g.right() + 1 - minW));
    if (resizing_ & Qt::RightEdge)
        g.setRight(std::clamp(g.right() + d.x(), g.left() + minW - 1, area.right()));
    if (resizing_ & Qt::TopEdge) g.setTop(std::clamp(g.top() + d.y(), 0, g.bottom() + 1 - minH));
    if (resizing_ & Qt::BottomEdge)
        g.setBottom(std::clamp(g.bottom() + d.y(), g.top() + minH - 1, area.bottom()));
    setGeometry(g);
}

void HelpMain2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    press(event->globalPosition().toPoint(), edgesAt(p), p.y() < kTitleHeight);
}

void HelpMain2::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        if (moving_ || resizing_) drag(event->globalPosition().toPoint());
        return;
    }
    const Qt::Edges e = edgesAt(event->position().toPoint());
    // Corners come first, since a corner also holds a left or right edge and would match the
    // horizontal test.
    if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (e)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void HelpMain2::mouseReleaseEvent(QMouseEvent*) {
    moving_ = false;
    resizing_ = {};
}

bool HelpMain2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grip_) {
        const QEvent::Type t = event->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (t == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
                press(m->globalPosition().toPoint(), Qt::LeftEdge | Qt::BottomEdge, false);
            else if (t == QEvent::MouseMove && (m->buttons() & Qt::LeftButton))
                drag(m->globalPosition().toPoint());
            else if (t == QEvent::MouseButtonRelease)
                mouseReleaseEvent(m);
            // Taken here, so that the form's own handlers do not get the event too and work out
            // the edges anew from the position.
            return true;
        }
    }
    return HelpForm::eventFilter(watched, event);
}

void openHelpMain2() {
    // With no application window, no form is made.
    if (AppWindow* app = AppWindow::instance()) app->openModal(new HelpMain2(app->state(), app->paths()));
}

} // namespace tavorin
