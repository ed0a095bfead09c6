#pragma once
// The menu window `main`: fills the application window with the menu movie player and turns the
// movie's commands into actions. Closing it ends the reader.
//
// While another form is in front of it the player is released and a picture of its last frame stands
// in its place; when the menu is in front again the movie loads afresh behind the picture, which goes
// once the movie shows. A click on the picture meanwhile waits for the movie and is then given to it.

#include "reader/startup/main_window_core.h"

#include <QWidget>
#include <optional>

class QLabel;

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
    // The picture standing in for the movie (hidden while the movie shows).
    QLabel* still() const { return still_; }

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
    // The player follows the forms: released while another form is in front, back when the menu is.
    void followForms();
    // The movie plays only while it can be seen: hidden whole behind other forms, or with the reader
    // minimised, it would keep drawing every frame for nobody.
    void playWhileSeen();
    void cover();
    void releasePlayer();
    void uncover();
    void movieShows();

    AppWindow& app_;
    MenuPlayer* flash_main_ = nullptr;
    QLabel* still_ = nullptr;
    std::optional<QPoint> pendingClick_;
    bool covering_ = false; // the movie's buttons are going back to rest before the picture is taken
    bool closing_ = false;
};

} // namespace tavorin
