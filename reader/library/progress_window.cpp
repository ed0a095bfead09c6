/*
 * Shows the progress of a long task in a fixed-size form with a bar from 0 to 100. The caller uses
 * open() first, update() as the work goes on and complete() at the end, after which the window
 * closes and deletes itself. The labels and the bar hold the only copy of the values, and the
 * getters read them back from there.
 */
#include "reader/library/progress_window.h"

#include "reader/startup/app_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tavorin {

namespace {
constexpr int kFinalTextMs = 400; // how long the final text stays before the window closes
const QColor kPaper(0xF4, 0xEF, 0xE1), kInk(0x1B, 0x2A, 0x44);
}

ProgressWindow::ProgressWindow(const QString& title) {
    setObjectName("ProgressWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    setFixedSize(360, 110);
    // Its own colours, not the application window's dark background: dark text on the library's
    // paper colour (contrast about 13:1).
    QPalette p = palette();
    p.setColor(QPalette::Window, kPaper);
    p.setColor(QPalette::WindowText, kInk);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(title, this);
    title_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    text_ = new QLabel(this);
    text_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    layout->addWidget(bar_);
    layout->addWidget(text_);
}

void ProgressWindow::open() {
    if (AppWindow* app = AppWindow::instance())
        app->openModeless(this);
    else
        show();
}

void ProgressWindow::update(int percent, const QString& text) {
    bar_->setValue(percent);
    text_->setText(text);
    emit updated(percent, text);
}

void ProgressWindow::complete(const QString& text) {
    text_->setText(text);
    // The window is the timer's context object, so a window deleted within the 400 ms takes the
    // pending close with it. The bar keeps the last percentage meanwhile.
    QTimer::singleShot(kFinalTextMs, this, &QWidget::close);
}

QString ProgressWindow::title() const {
    return title_->text();
}
QString ProgressWindow::text() const {
    return text_->text();
}
int ProgressWindow::percent() const {
    return bar_->value();
}

} // namespace tavorin
