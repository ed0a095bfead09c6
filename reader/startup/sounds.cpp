#include "reader/startup/sounds.h"

#include "reader/helpers/qt_text.h"
#include "reader/startup/app_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace tavorin {

Sound::Sound() = default;
Sound::~Sound() {
    delete effect_;
}

void Sound::play(const QString& file) {
    stop();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    if (!effect_) effect_ = new QSoundEffect;
    effect_->setSource(QUrl::fromLocalFile(file));
    effect_->play();
}

void Sound::stop() {
    if (effect_) effect_->stop();
}

bool Sound::isPlaying() const {
    // A sound the audio system refused plays no more.
    return effect_ && effect_->isPlaying() && effect_->status() != QSoundEffect::Error;
}

namespace {
// Kept for the whole run (released with the process, after the audio system has gone).
Sound* installationSounds[2] = {nullptr, nullptr};

void playFromInstallation(const char* name) {
    auto* w = AppWindow::instance();
    if (!w) return;
    Sound*& s = installationSounds[name[0] == 'c' ? 0 : 1];
    if (!s) s = new Sound;
    s->play(toQPath(w->paths().resolve(name)));
}
} // namespace

bool waitWhile(const std::function<bool()>& busy, int maxMs) {
    QElapsedTimer clock;
    clock.start();
    // Events, not an event loop: a loop would not run once the program has been told to end.
    while (busy()) {
        if (clock.elapsed() >= maxMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void finishSounds(int maxMs) {
    waitWhile(
        [] {
            for (Sound* s : installationSounds)
                if (s && s->isPlaying()) return true;
            return false;
        },
        maxMs);
}

void play() {
    playFromInstallation("click.wav");
}
void playPrinter() {
    playFromInstallation("printer.wav");
}

} // namespace tavorin
