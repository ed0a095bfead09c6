#pragma once
// The progress window of long searches: a title, a percentage bar and a line of text, shown as a form
// inside the application window without blocking the loop that updates it.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tavorin {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& title);

    // Opens the window in the application window (on its own when there is none).
    void open();
    void update(int percent, const QString& text);
    // Shows the final text and closes the window a moment later.
    void complete(const QString& text);

    QString title() const;
    QString text() const;
    int percent() const;

signals:
    // Each update as shown (a search updates at most once a frame).
    void updated(int percent, const QString& text);

private:
    QLabel* title_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace tavorin
