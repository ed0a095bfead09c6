/*
 * Writes small SWF movies byte by byte: bitmaps, rectangles, buttons that open an address,
 * placements and frames. Each call builds the body of one tag and appends it to a shared buffer,
 * so the order of calls is the order in the movie. A character has to be defined before it is
 * placed or used in a button, and the id returned by its definition is what later calls refer to.
 * finish() comes last, because the header holds the total length and the frame count.
 */
#include "tools/discbuilder/swf.h"

#include "tools/discbuilder/le_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tavorin::swf {
namespace {

// SWF measures lengths in twentieths of a pixel.
constexpr int Twips = 20;

// Packs fields of arbitrary width, highest bit first. Writing 5 in three bits and then calling
// done() gives 10100000, or 0xA0, as the last byte is filled up with zero bits.
class Bits {
public:
    void u(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc_ = uint8_t((acc_ << 1) | ((v >> i) & 1));
            if (++n_ == 8) flushByte();
        }
    }
    // Keeps the low n bits of the two's complement form, so -2 in three bits is 110. A width of 32
    // is handled apart because shifting a 32-bit one by 32 is undefined.
    void s(int32_t v, int n) { u(uint32_t(v) & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)), n); }
    std::vector<uint8_t> done() {
        if (n_) {
            acc_ = uint8_t(acc_ << (8 - n_));
            flushByte();
        }
        return out_;
    }

private:
    void flushByte() {
        out_.push_back(acc_);
        acc_ = 0;
        n_ = 0;
    }
    uint8_t acc_ = 0;
    int n_ = 0;
    std::vector<uint8_t> out_;
};

// Bits a signed field needs to hold every value.
int signedBits(std::initializer_list<int32_t> values) {
    int n = 1;
    for (int32_t v : values) {
        int need = 1;
        // Counts the bits of the magnitude on top of the sign bit. Negative values use -v - 1, so
        // -1 fits in one bit while 1 needs two. The 64-bit type keeps the negation of the smallest
        // int32_t from overflowing.
        for (int64_t a = v < 0 ? -int64_t(v) - 1 : v; a; a >>= 1)
            ++need;
        n = std::max(n, need);
    }
    return n;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}
using disc::le::u16;
using disc::le::u32;

std::vector<uint8_t> rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    Bits b;
    int n = signedBits({x0, x1, y0, y1});
    // The common width comes first, in five bits. For 640 x 480 pixels the largest value is 12800,
    // which needs 15 bits, so the rectangle takes 5 + 4 * 15 = 65 bits, or 9 bytes.
    b.u(n, 5);
    for (int32_t v : {x0, x1, y0, y1})
        b.s(v, n);
    return b.done();
}

// Translation in twips; scale 1.0 is written as no scale.
std::vector<uint8_t> matrix(int32_t tx, int32_t ty, int32_t scale16 = 0) {
    Bits b;
    // A flag bit says whether a scale follows. When it does, the 16.16 number is written twice,
    // for x and y.
    b.u(scale16 ? 1 : 0, 1);
    if (scale16) {
        int n = signedBits({scale16});
        b.u(n, 5);
        b.s(scale16, n);
        b.s(scale16, n);
    }
    // No rotation or skew.
    b.u(0, 1);
    if (tx == 0 && ty == 0) {
        // A zero width means that no translation values follow.
        b.u(0, 5);
    } else {
        int n = signedBits({tx, ty});
        b.u(n, 5);
        b.s(tx, n);
        b.s(ty, n);
    }
    return b.done();
}

// A closed w x h rectangle path in twips using fill style 1.
std::vector<uint8_t> rectanglePath(int32_t w, int32_t h) {
    Bits b;
    b.u(1, 4); // fill bits
    b.u(0, 4); // line bits
    // style change: move to (0, 0), fill style 1 on the right of the edges
    b.u(0, 1);
    b.u(0, 1); // new styles
    b.u(0, 1); // line style
    b.u(1, 1); // fill style 1
    b.u(0, 1); // fill style 0
    b.u(1, 1); // move to
    b.u(1, 5);
    b.s(0, 1);
    b.s(0, 1);
    b.u(1, 1); // fill style 1 index
    // Right, down, left and up, which ends at the starting point and closes the path. Each edge
    // has one non-zero part, so the short form for horizontal and vertical lines is enough.
    const int32_t edges[4][2] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
    for (const auto& e : edges) {
        int32_t d = e[0] ? e[0] : e[1];
        int n = std::max(2, signedBits({d}));
        b.u(1, 1); // edge
        b.u(1, 1); // straight
        b.u(n - 2, 4);
        b.u(0, 1); // not a general line
        b.u(e[1] ? 1 : 0, 1);
        b.s(d, n);
    }
    b.u(0, 1);
    b.u(0, 5); // end of shape
    return b.done();
}

void checkSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > 8191 || h > 8191) throw std::invalid_argument("swf: size out of range");
}

} // namespace

Movie::Movie(int widthPx, int heightPx, uint8_t version, uint8_t framesPerSecond)
    : width_(widthPx), height_(heightPx), version_(version), fps_(framesPerSecond) {
    checkSize(widthPx, heightPx);
    // This tag has to be the first in the file, so the constructor writes it before a caller can
    // add another.
    tag(69, {0, 0, 0, 0}); // FileAttributes: AVM1, local playback
}

void Movie::tag(uint16_t code, const std::vector<uint8_t>& body) {
    // The tag code sits above six bits of length. Three colour bytes under tag 9 give 9 * 64 + 3 =
    // 579. The length value 0x3F announces a separate 32-bit length, so bodies of 63 bytes or more
    // take the long form.
    if (body.size() < 0x3F) {
        u16(tags_, uint32_t(code << 6) | uint32_t(body.size()));
    } else {
        u16(tags_, uint32_t(code << 6) | 0x3F);
        u32(tags_, uint32_t(body.size()));
    }
    append(tags_, body);
}

void Movie::setBackground(uint8_t r, uint8_t g, uint8_t b) {
    tag(9, {r, g, b});
}

uint16_t Movie::defineBitmap(int w, int h, const std::vector<uint8_t>& argb) {
    checkSize(w, h);
    if (argb.size() != size_t(w) * size_t(h) * 4) throw std::invalid_argument("swf: bitmap size mismatch");
    // The buffer starts at zlib's upper bound for this input; compress2 then puts the real size
    // into packedSize, and the buffer is cut down to it.
    uLongf packedSize = compressBound(uLong(argb.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, argb.data(), uLong(argb.size()), 9) != Z_OK)
        throw std::runtime_error("swf: bitmap compression failed");
    packed.resize(packedSize);
    uint16_t id = nextId();
    std::vector<uint8_t> body;
    u16(body, id);
    body.push_back(5); // 32-bit ARGB
    u16(body, uint32_t(w));
    u16(body, uint32_t(h));
    append(body, packed);
    tag(36, body);
    return id;
}

static std::vector<uint8_t> shapeBody(uint16_t id, int w, int h, const std::vector<uint8_t>& fillStyle) {
    std::vector<uint8_t> body;
    u16(body, id);
    // The bounds and the path use the same size in twips, so the outline fills its bounds exactly.
    append(body, rect(0, w * Twips, 0, h * Twips));
    body.push_back(1); // one fill style
    append(body, fillStyle);
    body.push_back(0); // no line styles
    append(body, rectanglePath(w * Twips, h * Twips));
    return body;
}

uint16_t Movie::defineBitmapShape(uint16_t bitmap, int w, int h, int scale) {
    checkSize(w, h);
    std::vector<uint8_t> fill{0x41}; // clipped bitmap fill, smoothed
    u16(fill, bitmap);
    // Bitmap pixels are measured in twips here, so a scale of 20.0 shows one per screen pixel.
    // With scale 2 the factor is 10.0, and a bitmap of twice the width and height fits the same
    // area.
    append(fill, matrix(0, 0, (Twips << 16) / scale)); // scale bitmap pixels per screen pixel
    uint16_t id = nextId();
    tag(2, shapeBody(id, w, h, fill));
    return id;
}

uint16_t Movie::defineColourShape(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    checkSize(w, h);
    uint16_t id = nextId();
    tag(2, shapeBody(id, w, h, {0x00, r, g, b}));
    return id;
}

uint16_t Movie::defineButton(const std::vector<ButtonPart>& parts, const std::string& url,
                             const std::string& target) {
    // Both strings end with a zero byte in the file, so one inside would cut the address short and
    // shift the rest.
    if (url.find('\0') != std::string::npos || target.find('\0') != std::string::npos)
        throw std::invalid_argument("swf: zero byte in a button's address");
    std::vector<uint8_t> records;
    for (const ButtonPart& p : parts) {
        // The low four bits choose the button states this part belongs to. The upper bits are
        // masked off because they would announce further fields that are not written.
        records.push_back(p.states & 0x0F);
        u16(records, p.character);
        u16(records, p.depth);
        append(records, matrix(p.x * Twips, p.y * Twips));
        records.push_back(0); // empty colour transform
    }
    records.push_back(0); // end of characters

    std::vector<uint8_t> payload(url.begin(), url.end());
    payload.push_back(0);
    payload.insert(payload.end(), target.begin(), target.end());
    payload.push_back(0);
    // The action's length field has 16 bits.
    if (payload.size() > 0xFFFF) throw std::invalid_argument("swf: button address too long");
    // The action that opens a URL: its code, the length of the two strings, then address and
    // target.
    std::vector<uint8_t> action{0x83};
    u16(action, uint32_t(payload.size()));
    append(action, payload);
    action.push_back(0); // end of actions

    uint16_t id = nextId();
    std::vector<uint8_t> body;
    u16(body, id);
    body.push_back(0);                       // track as menu: no
    // The 2 counts this field itself, and the records include their closing zero byte.
    u16(body, uint32_t(2 + records.size())); // offset from this field to the first condition
    append(body, records);
    // A zero in place of the size of this block marks it as the last one.
    u16(body, 0);         // last condition
    body.push_back(0x08); // over-down to over-up: the release
    body.push_back(0x00);
    append(body, action);
    tag(34, body);
    return id;
}

void Movie::place(uint16_t character, uint16_t depth, int xPx, int yPx) {
    // These flags fix which fields follow and in what order: depth, character, matrix.
    std::vector<uint8_t> body{0x06}; // has character, has matrix
    u16(body, depth);
    u16(body, character);
    append(body, matrix(xPx * Twips, yPx * Twips));
    tag(26, body);
}

// Displays what has been placed so far and counts the frame for the header.
void Movie::showFrame() {
    tag(1, {});
    ++frames_;
}

std::vector<uint8_t> Movie::finish() {
    tag(0, {});
    std::vector<uint8_t> rest = rect(0, width_ * Twips, 0, height_ * Twips);
    // The frame rate is an 8.8 fixed-point number, so whole frames per second go into the upper
    // byte.
    u16(rest, uint32_t(fps_) << 8);
    u16(rest, frames_);
    std::vector<uint8_t> out{'F', 'W', 'S', version_};
    // The length covers the whole file: 8 bytes for signature, version and this field, then the
    // rest of the header and the tags. "FWS" marks the file as uncompressed.
    u32(out, uint32_t(8 + rest.size() + tags_.size()));
    append(out, rest);
    append(out, tags_);
    tags_.clear();
    return out;
}

} // namespace tavorin::swf
