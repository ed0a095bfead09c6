#pragma once
// Wave sounds of the reader: played without waiting; a missing file or no audio device stays silent.

#include <QString>

class QSoundEffect;

namespace tavorin {

class Sound {
public:
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Starts the file playing (a file that does not exist does nothing) and returns at once.
    void play(const QString& file);
    void stop();
    bool isPlaying() const;

private:
    QSoundEffect* effect_ = nullptr;
};

// `play`: click.wav of the installation directory, once.
void play();
// printer.wav of the installation directory, once.
void playPrinter();

} // namespace tavorin
