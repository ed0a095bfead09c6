#pragma once
// The menu window `main`: fills the application window with the menu movie player and turns the
// movie's commands into actions. Closing it ends the reader.

#include "reader/startup/main_window_core.h"

#include <QWidget>

namespace tavorin {

class AppWindow;
class MenuPlayer;

class MainMenu : public QWidget {
    Q_OBJECT
public:
    explicit MainMenu(AppWindow& app);
    ~MainMenu() override;

    // The load step and the player set-up. False when main.swf is missing: the message has been
    // shown and the program is to end.
    bool load();
    // The initialisation step: the splash (unless told not to), then the application window is
    // centred and shown.
    void initialise(bool withSplash = true);

    MenuPlayer* player() const { return flash_main_; }

public slots:
    // One fscommand of the movie.
    void FSCommand(const QString& command, const QString& args);

signals:
    // After each command, with the action taken (for those who watch the menu, tests among them).
    void dispatched(tavorin::MenuAction action);
    // The menu window has closed: the program ends (the entry leaves its event loop).
    void ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The movie plays only while it can be seen: hidden whole behind other forms, or with the reader
    // minimised, it would keep drawing every frame for nobody.
    void playWhileSeen();

    AppWindow& app_;
    MenuPlayer* flash_main_ = nullptr;
    bool closing_ = false;
};

} // namespace tavorin
