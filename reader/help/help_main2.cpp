#include "reader/help/help_main2.h"

#include "reader/help/help_main.h"
#include "reader/help/help_main_core.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/startup/app_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSizeGrip>
#include <QToolButton>

namespace tavorin {

namespace {
constexpr int kTitleHeight = 26;
}

HelpMain2::HelpMain2(SharedState& state, const PathResolver& paths, QWidget* parent)
    : HelpForm(state, parent) {
    setObjectName("help_main2");
    setWindowTitle(QString());
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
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
    new QSizeGrip(this);
}

void HelpMain2::resizeEvent(QResizeEvent*) {
    titleBar_->setGeometry(0, 0, width(), kTitleHeight);
    web_->setGeometry(2, kTitleHeight, width() - 4, height() - kTitleHeight - 2);
    if (auto* grip = findChild<QSizeGrip*>()) {
        grip->resize(14, 14);
        grip->move(width() - 14, height() - 14);
        grip->raise();
    }
}

void HelpMain2::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position().toPoint();
}

void HelpMain2::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && dragFrom_.y() < kTitleHeight)
        move(pos() + event->position().toPoint() - dragFrom_);
}

void openHelpMain2() {
    if (AppWindow* app = AppWindow::instance()) app->openModal(new HelpMain2(app->state(), app->paths()));
}

} // namespace tavorin
