#pragma once
// The splash: the picture splash.gif in a shaped top-level window of its own, centred on the screen,
// with main.wav playing, for the time of timer.txt (3000 ms without it; 0 or no digits: no timer) or
// until a click, Enter or Escape. It holds the keyboard while it shows, so that Enter, Escape and
// Alt+F4 (which runs quit_all) reach it whatever the window manager does with them; a close request
// from outside (a window manager's close) runs quit_all too.

#include "reader/startup/sounds.h"

#include <QTimer>
#include <QWidget>

namespace tavorin {

class PathResolver;

class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(const PathResolver& paths);

    // The timer's interval in milliseconds; 0 when the splash waits for the user.
    int interval() const { return interval_; }
    bool isClosed() const { return closed_; }

    // Shows the splash and returns when it has closed. The application window is hidden meanwhile and
    // shown again at the end.
    static void showAndWait(const PathResolver& paths);

    // The interval that timer.txt's bytes give (the whole part of their number).
    static int intervalFromText(const std::string& text);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void finish();

private:
    void grabKeys();
    int grabAttempts_ = 0;
    QPixmap picture_;
    QTimer timer_;
    Sound sound_;
    int interval_ = 3000;
    bool closed_ = false;
};

} // namespace tavorin
