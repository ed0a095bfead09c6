/*
 * Plays a Flash movie in a web view by writing an HTML page to a temporary file and loading it
 * from there. The page's script runs the player and reports commands, the first frame and failures
 * over a web channel to bridge_, whose signals the view passes on as its own. play() comes first;
 * after it, release() and restore() discard and reload the same page, so the temporary file in
 * page_ has to outlive the load. ready_ falls in play() and release() and rises again with the
 * page's next report.
 */
#include "reader/startup/menu_player.h"

#include "reader/helpers/qt_text.h"
#include "reader/platform/error.h"
#include "reader/platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMouseEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace tavorin {

namespace {
// Two frames of the movie at its usual 24 or 30 per second.
constexpr int kHoverMs = 80;

// The string travels in a one-element array whose brackets are then cut off, so ["a"] becomes "a"
// with its quotes kept: the page template adds none of its own.
QString jsString(const QString& s) {
    // A JSON string is a JavaScript string: paths cannot break out of the page's script.
    QByteArray j = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // Inside a script element "</script>" would end the script even within a string; "<\/" reads
    // the same to JavaScript but not to the HTML parser.
    return QString::fromUtf8(j.mid(1, j.size() - 2)).replace("</", "<\\/");
}

QWebEngineScript channelScript() {
    QFile f(":/qtwebchannel/qwebchannel.js");
    f.open(QIODevice::ReadOnly);
    QWebEngineScript s;
    s.setName("qwebchannel");
    s.setSourceCode(QString::fromUtf8(f.readAll()));
    // The page's own script tests for QWebChannel as it runs, so the library must be there before
    // any of the document's scripts, and in the same world as they are.
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    return s;
}
} // namespace

MenuPlayer::MenuPlayer(QWidget* parent) : QWebEngineView(parent) {
    setObjectName("flash_main");
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* s = page()->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The movie starts by itself, before anyone has clicked in the page.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The same blue as the page's #004080, so no other colour flashes up before the page paints.
    page()->setBackgroundColor(QColor(0, 64, 128));
    page()->scripts().insert(channelScript());
    auto* channel = new QWebChannel(this);
    // The page looks the object up by this name, as ch.objects.bridge; the two must change
    // together.
    channel->registerObject("bridge", &bridge_);
    page()->setWebChannel(channel);
    // Queued: a command may open a modal form, whose loop must not run inside the engine's delivery
    // of the call (the engine would stop loading and painting every page until the form closes).
    connect(&bridge_, &MenuBridge::command_, this, &MenuPlayer::fsCommand, Qt::QueuedConnection);
    connect(&bridge_, &MenuBridge::loaded_, this, [this] {
        // Only the first report after play() or release() emits ready(); repeated ones are
        // dropped.
        if (std::exchange(ready_, true)) return;
        emit ready();
    });
    connect(&bridge_, &MenuBridge::failed_, this, &MenuPlayer::failed);
}

MenuPlayer::~MenuPlayer() = default;

std::optional<std::filesystem::path> MenuPlayer::ruffleFolder(const PathResolver& paths) {
    const auto dir = paths.resolve("DLL\\ruffle");
    std::error_code ec;
    // With the error code given, a folder that is missing or cannot be read yields nullopt instead
    // of an exception.
    if (std::filesystem::is_regular_file(dir / "ruffle.js", ec)) return dir;
    return std::nullopt;
}

void MenuPlayer::test(const PathResolver& paths) {
    if (!ruffleFolder(paths)) throw ReaderError(errc::FileNotFound, "The menu movie player is not installed");
    MenuPlayer probe;
}

// The page lets frames through freely for 2 s after it starts or after input, then holds each
// request back for 1 s. The two nested frames before loaded() pass through the same gate, so a
// movie that loads later than that reports about 2 s late unless there is input.
QByteArray MenuPlayer::pageHtml(const QUrl& ruffleJs, const QUrl& movie) {
    const QString html = QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;overflow:hidden;width:100%;height:100%;background:#004080}
#host,ruffle-player{display:block;width:100%;height:100%}</style>
<script>
// The player draws on every animation frame of the page, 24 a second, though the menu is one still
// picture: that kept a core busy for nobody. While no one points at or types into the menu its frames
// are let through once a second; the first input lets the waiting one through at once.
(function () {
  var raf = window.requestAnimationFrame.bind(window), caf = window.cancelAnimationFrame.bind(window);
  var REST_AFTER = 2000, REST_GAP = 1000, lastInput = performance.now(), seq = 0, pending = new Map();
  window.requestAnimationFrame = function (cb) {
    var id = ++seq, e = { timer: 0, real: 0 };
    e.go = function () {
      clearTimeout(e.timer);
      if (!e.real) e.real = raf(function (t) { pending.delete(id); cb(t); });
    };
    pending.set(id, e);
    if (performance.now() - lastInput < REST_AFTER) e.go(); else e.timer = setTimeout(e.go, REST_GAP);
    return id;
  };
  window.cancelAnimationFrame = function (id) {
    var e = pending.get(id);
    if (!e) return;
    pending.delete(id);
    clearTimeout(e.timer);
    if (e.real) caf(e.real);
  };
  ['pointermove', 'pointerdown', 'pointerup', 'wheel', 'keydown', 'keyup'].forEach(function (type) {
    window.addEventListener(type, function () {
      lastInput = performance.now();
      pending.forEach(function (e) { e.go(); });
    }, { capture: true, passive: true });
  });
})();
</script>
<script src=%1></script>
</head><body><div id="host"></div><script>
(function () {
  var bridge = null;
  function start() {
    var player = window.RufflePlayer.newest().createPlayer();
    window.menuPlayer = player;
    document.getElementById('host').appendChild(player);
    player.onFSCommand = function (c, a) { if (bridge) bridge.fsCommand(String(c), String(a)); return true; };
    // Ready once the first frame has been drawn, two frames on.
    player.addEventListener('loadeddata', function () {
      requestAnimationFrame(function () { requestAnimationFrame(function () { if (bridge) bridge.loaded(); }); });
    });
    player.ruffle().load({
      url: %2, autoplay: 'on', contextMenu: 'off', unmuteOverlay: 'hidden', splashScreen: false,
      allowScriptAccess: true, letterbox: 'off', logLevel: 'error'
    }).catch(function (e) { if (bridge) bridge.failed(String(e)); });
  }
  window.addEventListener('error', function (e) { if (bridge) bridge.failed(String(e.message)); });
  if (window.qt && window.qt.webChannelTransport && typeof QWebChannel === 'function')
    new QWebChannel(qt.webChannelTransport, function (ch) { bridge = ch.objects.bridge; start(); });
  else start();
})();
</script></body></html>
)");
    // Both addresses go in with one arg() call: in a chain, the "%20" of an encoded space in the
    // first would be taken for a place marker by the second.
    return html
        .arg(jsString(ruffleJs.toString(QUrl::FullyEncoded)), jsString(movie.toString(QUrl::FullyEncoded)))
        .toUtf8();
}

void MenuPlayer::release() {
    if (released_) return;
    released_ = true;
    ready_ = false;
    // The engine discards only a page that is not visible.
    hide();
    page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void MenuPlayer::restore() {
    if (!released_) return;
    released_ = false;
    show();
    // Made active, the discarded page is loaded again.
    page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

// Returns before the press, which follows from the event loop. The move also counts as input to
// the page's frame gate, so a resting movie draws the pointer over its button in time. The point
// is used unchanged for the focus proxy, which takes the engine's input, so the proxy must share
// the view's origin.
void MenuPlayer::click(QPoint at) {
    QWidget* target = focusProxy();
    if (!target) return;
    const QPointF local(at);
    const QPointF global(mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The movie sees the pointer over the button in a frame of its own before the press.
    QTimer::singleShot(kHoverMs, target, [target, local, global] {
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        // The last button argument is the state after the event: left held on the press, none on
        // the release.
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
    });
}

void MenuPlayer::pointerLeft() {
    QWidget* target = focusProxy();
    if (!target) return;
    // The engine passes a leave event on to the page, but the player keeps a button lit until the
    // pointer moves off it: the pointer moves off the stage.
    const QPointF outside(-1, -1);
    QMouseEvent move(QEvent::MouseMove, outside, mapToGlobal(outside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

// True means only that the page was written and its load begun; ready() or failed() tells later
// how the movie fared. On false the previous page file is kept.
bool MenuPlayer::play(const std::filesystem::path& movie, const std::filesystem::path& ruffleDir) {
    ready_ = false;
    // The page lives in a file of its own (created exclusively) so that the player may fetch its
    // files from file: addresses.
    auto page = std::make_unique<QTemporaryFile>(toQPath(tempDirectory() / "tavorin-menu-XXXXXX.html"));
    if (!page->open()) return false;
    const QUrl js = QUrl::fromLocalFile(toQPath(ruffleDir / "ruffle.js"));
    const QUrl swf = QUrl::fromLocalFile(toQPath(movie));
    // The flush brings out a write error, such as a full disk, before the engine is sent to the
    // page.
    if (page->write(pageHtml(js, swf)) < 0 || !page->flush()) return false;
    // Closing keeps the file on disk; it is removed when the QTemporaryFile object is destroyed.
    page->close();
    load(QUrl::fromLocalFile(page->fileName()));
    // Replacing page_ deletes the previous movie's page, so it comes after the view has been given
    // the new address.
    page_ = std::move(page);
    return true;
}

} // namespace tavorin
