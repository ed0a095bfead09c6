#pragma once
// Wave sounds of the reader: played without waiting; a missing file or no audio device stays silent.

#include <QString>
#include <functional>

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

// Runs events while busy() holds, for at most maxMs milliseconds; true when busy() ended in time.
bool waitWhile(const std::function<bool()>& busy, int maxMs);

// Lets a reader sound that is still playing finish (at most maxMs), so that a click that ends the
// program is heard whole.
void finishSounds(int maxMs = 1000);

// `play`: click.wav of the installation directory, once.
void play();
// printer.wav of the installation directory, once.
void playPrinter();

} // namespace tavorin
