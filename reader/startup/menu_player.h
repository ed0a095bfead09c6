#pragma once
// The menu movie player `flash_main`: main.swf played by Ruffle (the files of DLL\ruffle\ in the
// installation directory) inside an HTML view. Every fscommand of the movie arrives as fsCommand().

#include <QTemporaryFile>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <optional>

namespace tavorin {

class PathResolver;

// Receives the movie's calls through the web channel.
class MenuBridge : public QObject {
    Q_OBJECT
public slots:
    void fsCommand(const QString& command, const QString& args) { emit command_(command, args); }
    void loaded() { emit loaded_(); }
    void failed(const QString& why) { emit failed_(why); }
signals:
    void command_(const QString& command, const QString& args);
    void loaded_();
    void failed_(const QString& why);
};

class MenuPlayer : public QWebEngineView {
    Q_OBJECT
public:
    explicit MenuPlayer(QWidget* parent = nullptr);
    ~MenuPlayer() override;

    // The folder of the player's files, when ruffle.js is there.
    static std::optional<std::filesystem::path> ruffleFolder(const PathResolver& paths);
    // The player test: the player's files exist and a view can be made. Throws ReaderError when the
    // player cannot be created.
    static void test(const PathResolver& paths);

    // Starts playing the movie; false when the page could not be written.
    bool play(const std::filesystem::path& movie, const std::filesystem::path& ruffleDir);
    bool isReady() const { return ready_; }

    // Releases the page while another form covers the menu: the view is hidden and the engine discards
    // the page (its renderer process ends when nothing else uses it).
    void release();
    // Loads the released page again: the movie starts afresh, and ready() follows its first frame.
    void restore();
    bool isReleased() const { return released_; }

    // A click at a point of the view as the user's pointer gives it: moved there, then pressed and
    // released (the movie's buttons take a click once the pointer has come over them).
    void click(QPoint at);
    // The pointer has left the view: a button lit under it goes back to rest.
    void pointerLeft();

    // The movie's page: the host script of the player. Public for the tests.
    static QByteArray pageHtml(const QUrl& ruffleJs, const QUrl& movie);

signals:
    void fsCommand(const QString& command, const QString& args);
    // The movie shows its first frame.
    void ready();
    void failed(const QString& why);

private:
    MenuBridge bridge_;
    std::unique_ptr<QTemporaryFile> page_;
    bool ready_ = false;
    bool released_ = false;
};

} // namespace tavorin
