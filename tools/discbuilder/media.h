#pragma once
// Plain encoders for the disc's media: PCM wave sounds synthesised from notes, and GIF pictures
// (the splash needs one with a see-through colour; the toolkit reads GIF but does not write it).

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::media {

// A tone: frequency (0 for a rest), length, loudness 0..1. Partials add soft overtones.
struct Note {
    double hz = 0;
    double seconds = 0;
    double loudness = 0.5;
};

// Mono 16-bit samples of the notes played one after another, each with a short attack and an
// exponential decay, so nothing clicks.
std::vector<int16_t> synthesise(const std::vector<Note>& notes, int sampleRate);

// A RIFF/WAVE file, PCM, mono, 16 bits.
std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, int sampleRate);

// GIF89a of one frame: palette of at most 256 RGB triples (padded to a power of two), one index per
// pixel. transparentIndex < 0: nothing see-through.
std::vector<uint8_t> gifFile(int w, int h, const std::vector<uint8_t>& paletteRgb,
                             const std::vector<uint8_t>& indices, int transparentIndex);

// An icon file of several sizes. Each picture: w x h pixels of straight (not premultiplied) alpha,
// four bytes a pixel in the order B, G, R, A, rows top down; sides 1 to 256. A picture given as a PNG
// file instead (png not empty) is stored as that file, as the systems read the largest sizes.
struct IconPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
    std::vector<uint8_t> png;
};
std::vector<uint8_t> icoFile(const std::vector<IconPicture>& pictures);

} // namespace tavorin::media
