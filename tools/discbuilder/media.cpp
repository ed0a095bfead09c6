/*
 * Encodes sound and pictures into complete files in memory. Notes become 16-bit samples in
 * synthesise, which waveFile can wrap in a header, while gifFile and icoFile each turn pixels into
 * a file of their own. The files are written front to back, so every size and offset has to be
 * known before the data it describes is appended. Pictures that break the size or palette rules
 * throw std::invalid_argument, and no partial file is returned.
 */
#include "tools/discbuilder/media.h"

#include "tools/discbuilder/le_bytes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace tavorin::media {
namespace {

using disc::le::u16;
using disc::le::u32;
// Leaves out the terminating zero, since the tags in these formats have a fixed length.
void text(std::vector<uint8_t>& o, const char* s) {
    while (*s)
        o.push_back(uint8_t(*s++));
}

// LZW codes packed least significant bit first, cut into sub-blocks of at most 255 bytes.
class GifCodeWriter {
public:
    explicit GifCodeWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Fewer than 8 bits wait between calls, so with codes of at most 12 bits the accumulator
    // cannot overflow. The 3-bit codes 4, 1 and 6 add up to 0x18C: byte 0x8C goes out and one bit
    // stays behind.
    void put(uint32_t code, int bits) {
        acc_ |= code << n_;
        n_ += bits;
        while (n_ >= 8) {
            byte(uint8_t(acc_));
            acc_ >>= 8;
            n_ -= 8;
        }
    }
    // Call once, after the last code. It pads the remaining bits with zeros, writes the short last
    // block and adds the block of length 0 that ends the data. An empty block is not flushed,
    // because its length byte would read as that end mark.
    void finish() {
        if (n_) byte(uint8_t(acc_));
        if (!block_.empty()) flushBlock();
        out_.push_back(0);
    }

private:
    void byte(uint8_t b) {
        block_.push_back(b);
        if (block_.size() == 255) flushBlock();
    }
    void flushBlock() {
        out_.push_back(uint8_t(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    std::vector<uint8_t>& out_;
    std::vector<uint8_t> block_;
    uint32_t acc_ = 0;
    int n_ = 0;
};

} // namespace

// Notes follow one another without overlap, and time restarts at 0 for each. A frequency of 0 or
// less gives a rest of the same length, and a note of zero length adds no samples, so the
// divisions by its length are not reached.
std::vector<int16_t> synthesise(const std::vector<Note>& notes, int sampleRate) {
    std::vector<int16_t> out;
    const double pi = 3.14159265358979323846;
    for (const Note& n : notes) {
        size_t count = size_t(n.seconds * sampleRate);
        double attack = std::min(0.008, n.seconds / 4);
        for (size_t i = 0; i < count; ++i) {
            double t = double(i) / sampleRate;
            // A rise of 8 ms, or a quarter of a very short note, avoids a click; the decay then
            // falls to about 2 percent (e to the power -4) by the end.
            double env = std::min(1.0, t / attack) * std::exp(-4.0 * t / n.seconds);
            double release = std::min(1.0, (n.seconds - t) / 0.01); // fade the tail to silence
            double v = 0;
            if (n.hz > 0)
                v = std::sin(2 * pi * n.hz * t) + 0.3 * std::sin(4 * pi * n.hz * t) +
                    0.1 * std::sin(6 * pi * n.hz * t);
            // 1.4 is the sum of the three partials' strengths (1 + 0.3 + 0.1), so their sum cannot
            // exceed the note's loudness.
            v *= n.loudness * env * release / 1.4;
            out.push_back(int16_t(std::clamp(v, -1.0, 1.0) * 32767));
        }
    }
    return out;
}

std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, int sampleRate) {
    std::vector<uint8_t> o;
    uint32_t data = uint32_t(samples.size() * 2);
    text(o, "RIFF");
    // The size counts what follows this field: 36 bytes of header plus the data. For 100 samples
    // the data is 200 bytes, this field 236 and the file 244.
    u32(o, 36 + data);
    text(o, "WAVEfmt ");
    u32(o, 16);
    u16(o, 1); // PCM
    u16(o, 1); // mono
    u32(o, uint32_t(sampleRate));
    u32(o, uint32_t(sampleRate * 2));
    u16(o, 2);
    u16(o, 16);
    text(o, "data");
    u32(o, data);
    for (int16_t s : samples)
        u16(o, uint16_t(s));
    return o;
}

std::vector<uint8_t> gifFile(int w, int h, const std::vector<uint8_t>& paletteRgb,
                             const std::vector<uint8_t>& indices, int transparentIndex) {
    size_t colours = paletteRgb.size() / 3;
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || indices.size() != size_t(w) * size_t(h) ||
        colours == 0 || colours > 256 || paletteRgb.size() % 3)
        throw std::invalid_argument("gif: bad picture");
    // Finds the bits per index, as the colour table's length must be a power of two: 5 colours
    // give a depth of 3 and 8 entries, and the loop below fills the unused ones with black.
    int depth = 1;
    while ((1u << depth) < colours)
        ++depth;
    for (uint8_t i : indices)
        if (i >= colours) throw std::invalid_argument("gif: index beyond the palette");

    std::vector<uint8_t> o;
    text(o, "GIF89a");
    u16(o, uint32_t(w));
    u16(o, uint32_t(h));
    o.push_back(uint8_t(0x80 | ((depth - 1) << 4) | (depth - 1))); // global palette
    o.push_back(0);                                                // background index
    o.push_back(0);
    for (size_t i = 0; i < (1u << depth) * 3; ++i)
        o.push_back(i < paletteRgb.size() ? paletteRgb[i] : 0);
    if (transparentIndex >= 0) {
        o.insert(o.end(), {0x21, 0xF9, 4, 0x01, 0, 0, uint8_t(transparentIndex), 0});
    }
    o.push_back(0x2C);
    u16(o, 0);
    u16(o, 0);
    u16(o, uint32_t(w));
    u16(o, uint32_t(h));
    o.push_back(0);

    // GIF requires at least 2 here, even for two colours. Clear is then 4, end 5, the first free
    // code 6, and codes start 3 bits wide.
    const int minCode = std::max(2, depth);
    o.push_back(uint8_t(minCode));
    const uint32_t clear = 1u << minCode, end = clear + 1;
    GifCodeWriter codes(o);
    std::unordered_map<uint32_t, uint32_t> dict; // (prefix code << 8 | byte) -> code
    uint32_t next = end + 1;
    int bits = minCode + 1;
    codes.put(clear, bits);
    uint32_t prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        uint32_t key = (prefix << 8) | indices[i];
        auto it = dict.find(key);
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        codes.put(prefix, bits);
        if (next < 4096) {
            dict.emplace(key, next++);
            // The width grows one entry later than the encoder's own table needs, because a
            // decoder adds each entry one code later. From 3 bits, adding code 7 changes nothing;
            // adding code 8 makes next 9 and switches to 4 bits.
            if (next > (1u << bits) && bits < 12) ++bits;
        } else {
            // The table is full at 4096 codes. The clear code still goes out at the old width, and
            // the decoder starts over at the same point.
            codes.put(clear, bits);
            dict.clear();
            next = end + 1;
            bits = minCode + 1;
        }
        prefix = indices[i];
    }
    // The loop writes a run only when the next pixel breaks it, so the last one is still pending
    // here.
    codes.put(prefix, bits);
    codes.put(end, bits);
    codes.finish();
    o.push_back(0x3B);
    return o;
}

std::vector<uint8_t> icoFile(const std::vector<IconPicture>& pictures) {
    if (pictures.empty() || pictures.size() > 0xFFFF) throw std::invalid_argument("ico: no pictures");
    std::vector<std::vector<uint8_t>> images;
    for (const IconPicture& p : pictures) {
        if (p.w < 1 || p.h < 1 || p.w > 256 || p.h > 256 ||
            (p.png.empty() && p.bgra.size() != size_t(p.w) * p.h * 4))
            throw std::invalid_argument("ico: bad picture");
        // A finished PNG is stored unchanged, and the raw pixels are then ignored.
        if (!p.png.empty()) {
            images.push_back(p.png);
            continue;
        }
        // a device-independent bitmap of twice the height: the colour rows, then the transparency mask
        const size_t maskRow = ((size_t(p.w) + 31) / 32) * 4;
        std::vector<uint8_t> d;
        u32(d, 40);
        u32(d, uint32_t(p.w));
        u32(d, uint32_t(p.h * 2));
        u16(d, 1);
        u16(d, 32);
        u32(d, 0);
        u32(d, uint32_t(p.w * p.h * 4 + maskRow * p.h));
        for (int i = 0; i < 4; ++i)
            u32(d, 0);
        for (int y = p.h - 1; y >= 0; --y) // bottom row first
            d.insert(d.end(), p.bgra.begin() + long(size_t(y) * p.w * 4),
                     p.bgra.begin() + long(size_t(y + 1) * p.w * 4));
        for (int y = p.h - 1; y >= 0; --y)
            for (size_t b = 0; b < maskRow; ++b) {
                uint8_t bits = 0;
                for (int k = 0; k < 8; ++k) {
                    const size_t x = b * 8 + size_t(k);
                    // A set bit means transparent, with the leftmost pixel in the highest bit.
                    // Rows are padded to 4 bytes: at a width of 16 two bytes hold pixels and two
                    // are padding, written as transparent.
                    const bool clear = x >= size_t(p.w) || p.bgra[(size_t(y) * p.w + x) * 4 + 3] == 0;
                    bits = uint8_t(bits | (clear ? 0x80 >> k : 0));
                }
                d.push_back(bits);
            }
        images.push_back(std::move(d));
    }
    std::vector<uint8_t> o;
    u16(o, 0);
    u16(o, 1); // icon
    u16(o, uint32_t(pictures.size()));
    // The pictures start after the 6-byte header and 16 bytes per entry, at 38 for two pictures.
    // Each later offset adds the sizes before it, so the data must be appended in the same order
    // as the entries.
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        o.push_back(uint8_t(pictures[i].w & 0xFF)); // 256 is written as 0
        o.push_back(uint8_t(pictures[i].h & 0xFF));
        o.push_back(0);
        o.push_back(0);
        u16(o, 1);
        u16(o, 32);
        u32(o, uint32_t(images[i].size()));
        u32(o, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& d : images)
        o.insert(o.end(), d.begin(), d.end());
    return o;
}

} // namespace tavorin::media
