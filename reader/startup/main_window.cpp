#include "reader/startup/main_window.h"

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/m2sh.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"
#include "reader/platform/memory.h"
#include "reader/startup/amadmain.h"
#include "reader/startup/app_window.h"
#include "reader/startup/keymode.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/menu_player.h"
#include "reader/startup/sounds.h"
#include "reader/startup/splash.h"
#include "reader/startup/trap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>
#include <cstdlib>

namespace tavorin {

namespace {
// Long enough for the engine to have ended the page's renderer and freed what the browser side held.
constexpr int kTrimAfterReleaseMs = 1500;
// Two or three frames of the movie: a button lit under the pointer has gone back to rest.
constexpr int kRestMs = 120;
constexpr int kFrameOnScreenMs = 100;
} // namespace

MainMenu::MainMenu(AppWindow& app) : app_(app) {
    setObjectName("main");
    setWindowTitle(ui("صفحه اصلي"));
    setFixedSize(1024, 768);
    qApp->installEventFilter(this);
}

MainMenu::~MainMenu() {
    qApp->removeEventFilter(this);
}

bool MainMenu::load() {
    installTrap();
    app_.hide();
    app_.setWindowIcon(QIcon(toQPath(app_.paths().resolve("main.ico"))));

    QString caption = ui("نيلورست");
    guard(routineName("main", "Load"), [&] {
        // Blanks, tabs and line ends around the text: a caption is one line.
        // One line of caption: a longer file is no caption file.
        constexpr size_t kTitleFileLimit = 4096;
        if (const auto t = readWholeFile(app_.paths().resolve("title.txt"), kTitleFileLimit))
            caption = toQ(*t).trimmed();
    });
    app_.setWindowTitle(caption);

    keymode("FA");
    SharedState& s = app_.state();
    s.tetr_pr.clear();
    s.matn_pr.clear();
    s.fishtext.clear();
    s.tar = m2shToday();
    app_.paths().setSearchPath({"images", "effect", "fish", "data"});

    app_.setBackground(QPixmap());
    app_.setBackgroundColour(QColor(0, 64, 128));
    app_.setFixedSize(size());

    testMenuPlayer(app_);

    const auto movie = app_.paths().resolve("main.swf");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(movie, ec)) {
        msgbox(ui("فايل main.swf وجود ندارد، لذا برنامه قادر به ادامه کار خود نمي باشد"), 16);
        return false;
    }

    flash_main_ = new MenuPlayer(this);
    flash_main_->setGeometry(rect());
    still_ = new QLabel(this);
    still_->setObjectName("menuStill");
    still_->setGeometry(rect());
    still_->hide();
    connect(flash_main_, &MenuPlayer::fsCommand, this, &MainMenu::FSCommand);
    connect(flash_main_, &MenuPlayer::ready, this, [this] {
        // A line for the benchmarks: the menu movie's first frame is on the screen.
        if (std::getenv("TAVORIN_REPORT_READY")) {
            std::fprintf(stderr, "tavorin: menu ready\n");
            std::fflush(stderr);
        }
        movieShows();
    });
    // Above 100 % the movie of the same menu painted at 200 % (main@2x.swf), where the disc has it.
    if (const auto ruffle = MenuPlayer::ruffleFolder(app_.paths()))
        flash_main_->play(pictureForScreen(movie), *ruffle);
    connect(&app_, &AppWindow::formsChanged, this, &MainMenu::followForms);
    return true;
}

void MainMenu::followForms() {
    QWidget* front = app_.activeForm();
    if (front == this)
        uncover();
    else if (front)
        cover();
    playWhileSeen();
}

void MainMenu::playWhileSeen() {
    // A hidden page stops drawing, and the player pauses the movie until it shows again. A released
    // page stays as it is (made visible, it would load again), and so does one whose buttons are
    // going back to rest for the picture.
    if (flash_main_ && !flash_main_->isReleased() && !covering_)
        flash_main_->page()->setVisible(!app_.hidden(this));
}

void MainMenu::cover() {
    if (!flash_main_ || flash_main_->isReleased() || covering_ || closing_) return;
    pendingClick_.reset();
    // While the movie loads again the picture already there stays.
    if (!still_->isHidden()) return releasePlayer();
    // The pointer is on the form in front now: the picture shows the buttons at rest.
    flash_main_->pointerLeft();
    covering_ = true;
    QTimer::singleShot(kRestMs, this, [this] {
        covering_ = false;
        if (app_.activeForm() != this && !closing_) releasePlayer();
    });
}

void MainMenu::releasePlayer() {
    if (still_->isHidden()) still_->setPixmap(flash_main_->grab());
    still_->show();
    still_->raise();
    flash_main_->release();
    // The browser process frees much of what the page held once the page has gone.
    QTimer::singleShot(kTrimAfterReleaseMs, this, [] { releaseFreeMemory(); });
}

void MainMenu::uncover() {
    if (!flash_main_ || !flash_main_->isReleased() || closing_) return;
    flash_main_->restore();
    still_->raise();
    // The background pictures of the forms that have closed (some 3 MiB each) would stay in Qt's
    // cache of loaded pictures.
    QPixmapCache::clear();
}

void MainMenu::movieShows() {
    releaseFreeMemory();
    if (flash_main_->isReleased() || still_->isHidden()) return;
    // The movie's frame reaches the screen a little after the page has drawn it.
    QTimer::singleShot(kFrameOnScreenMs, this, [this] {
        if (flash_main_->isReleased() || still_->isHidden()) return;
        still_->hide();
        still_->clear();
        if (pendingClick_) flash_main_->click(*std::exchange(pendingClick_, std::nullopt));
    });
}

void MainMenu::initialise(bool withSplash) {
    if (withSplash) Splash::showAndWait(app_.paths());
    if (quitting()) return; // the splash was closed by Alt+F4 or the window manager
    app_.setFixedSize(size());
    centreOnScreen(app_);
    app_.show();
    playWhileSeen();
    // The player's own pop-up menu is off in the player itself (no rfmenu.dll is needed for it).
}

void MainMenu::FSCommand(const QString& command, const QString& args) {
    MenuAction action = MenuAction::none;
    // A window opened here may run its own loop (the help window), in which the reader can be ended.
    const QPointer<MainMenu> self(this);
    guard(routineName("flash_main", "FSCommand"), [&] {
        const MenuOutcome outcome = menuCommand(fromQ(command), fromQ(args), app_.state(), app_.paths());
        action = outcome.action;
        if (outcome.failure) guard(routineName("flash_main", "FSCommand"), [&] { throw *outcome.failure; });
        switch (action) {
        case MenuAction::exit:
            play();
            close();
            break;
        case MenuAction::minimize:
            app_.minimize();
            break;
        case MenuAction::openHelp:
        case MenuAction::openSettings:
        case MenuAction::openLibrary:
            if (auto& open = menuOpeners()[action]) open(app_);
            break;
        case MenuAction::none:
            break;
        }
    });
    if (self) emit dispatched(action);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    // Whatever forms are open beside it: the key is the menu's when the focus is in the menu.
    if (escapeInside(this, watched, event)) {
        close();
        return true;
    }
    // A click on the picture (the press has brought the menu to the front) waits for the movie.
    if (watched == still_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pendingClick_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainMenu::closeEvent(QCloseEvent* event) {
    if (closing_) return;
    closing_ = true;
    // quit_all ends the reader without switching the keyboard back.
    if (!quitting()) keymode("EN");
    event->accept();
    emit ended();
}

void MainMenu::resizeEvent(QResizeEvent*) {
    if (flash_main_) flash_main_->setGeometry(rect());
    if (still_) still_->setGeometry(rect());
}

} // namespace tavorin
