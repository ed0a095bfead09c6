#include "reader/startup/sounds.h"

#include "reader/startup/app_window.h"

#include <QFileInfo>
#include <QSoundEffect>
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
    return effect_ && effect_->isPlaying();
}

namespace {
void playFromInstallation(const char* name) {
    auto* w = AppWindow::instance();
    if (!w) return;
    // Kept for the whole run (released with the process, after the audio system has gone).
    static Sound* sounds[2] = {new Sound, new Sound};
    Sound& s = *sounds[name[0] == 'c' ? 0 : 1];
    s.play(QString::fromStdString(w->paths().resolve(name).string()));
}
} // namespace

void play() {
    playFromInstallation("click.wav");
}
void playPrinter() {
    playFromInstallation("printer.wav");
}

} // namespace tavorin
