/*
 * Parses an uncompressed SWF into plain structs that tests can compare. The parse function reads
 * the header, then walks the tags in file order, copying each tag's body and decoding the kinds it
 * knows; other tags leave only their code in the list. Byte-aligned fields go through rd16 and
 * rd32, bit-packed ones through BitReader, whose align hands the byte position back to the caller.
 * Malformed input ends in an exception, not in a partial result.
 */
#pragma once
// An independent reader of the SWF files the tests check: header, tags, bitmaps, shapes' bitmap
// fills, buttons with their parts and GetURL actions, placements.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavorin::swf::test {

struct ParsedButton {
    struct Part {
        uint8_t states;
        uint16_t character, depth;
        int32_t tx, ty;
    };
    std::vector<Part> parts;
    uint16_t conditions = 0;
    // Each pair is the URL, then the target.
    std::vector<std::pair<std::string, std::string>> getUrls;
};

struct ParsedMovie {
    uint8_t version = 0;
    // The length the header states and the real size of the data, kept apart so that a test can
    // compare them.
    uint32_t declaredLength = 0, actualLength = 0;
    int32_t xMax = 0, yMax = 0; // twips
    uint16_t frames = 0;
    std::vector<uint16_t> tags;
    std::map<uint16_t, std::pair<int, int>> bitmaps;       // id -> size
    std::map<uint16_t, std::vector<uint8_t>> bitmapPixels; // id -> ARGB
    std::map<uint16_t, uint16_t> shapeBitmap;              // shape id -> bitmap id (0: solid)
    std::map<uint16_t, ParsedButton> buttons;
    struct Place {
        uint16_t depth, character;
        int32_t tx, ty;
    };
    std::vector<Place> places;
};

class BitReader {
public:
    // Keeps a reference to the data, so the vector must outlive the reader.
    BitReader(const std::vector<uint8_t>& d, size_t pos) : d_(d), p_(pos) {}
    // Takes the highest bit of each byte first, as SWF packs them. Reading 0 bits gives 0 and
    // touches no data; n may be at most 32.
    uint32_t u(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (p_ >= d_.size()) throw std::runtime_error("bits beyond the data");
            v = (v << 1) | ((d_[p_] >> (7 - bit_)) & 1);
            if (++bit_ == 8) bit_ = 0, ++p_;
        }
        return v;
    }
    int32_t s(int n) {
        uint32_t v = u(n);
        // Two's complement of n bits: with n = 5, the bits 11110 read as 30 and become 30 - 32 =
        // -2. The test of n avoids a shift by -1 for an empty field.
        return n && (v >> (n - 1)) ? int32_t(v - (uint64_t(1) << n)) : int32_t(v);
    }
    // Skips the rest of a byte that has been started; at a byte boundary it moves nothing.
    size_t align() {
        if (bit_) bit_ = 0, ++p_;
        return p_;
    }

private:
    const std::vector<uint8_t>& d_;
    size_t p_;
    int bit_ = 0;
};

inline uint16_t rd16(const std::vector<uint8_t>& d, size_t p) {
    return uint16_t(d.at(p) | d.at(p + 1) << 8);
}
inline uint32_t rd32(const std::vector<uint8_t>& d, size_t p) {
    return rd16(d, p) | uint32_t(rd16(d, p + 2)) << 16;
}

// Scale and rotation are optional, each behind a flag bit with its own field width; they are read
// only to get past them. The translation is always present and comes out in twips.
inline void matrix(BitReader& b, int32_t& tx, int32_t& ty) {
    if (b.u(1)) {
        int n = int(b.u(5));
        b.s(n), b.s(n);
    }
    if (b.u(1)) {
        int n = int(b.u(5));
        b.s(n), b.s(n);
    }
    int n = int(b.u(5));
    tx = b.s(n), ty = b.s(n);
    b.align();
}

inline ParsedMovie parse(const std::vector<uint8_t>& d) {
    ParsedMovie m;
    if (d.size() < 8 || d[0] != 'F' || d[1] != 'W' || d[2] != 'S')
        throw std::runtime_error("not an FWS movie");
    m.version = d[3];
    m.declaredLength = rd32(d, 4);
    m.actualLength = uint32_t(d.size());
    BitReader hb(d, 8);
    int n = int(hb.u(5));
    // The rectangle is stored as xMin, xMax, yMin, yMax, so these reads must keep their order.
    int32_t x0 = hb.s(n), x1 = hb.s(n), y0 = hb.s(n), y1 = hb.s(n);
    (void)x0, (void)y0;
    m.xMax = x1, m.yMax = y1;
    // The two bytes skipped are the frame rate.
    size_t p = hb.align() + 2;
    m.frames = rd16(d, p);
    p += 2;
    while (p < d.size()) {
        uint16_t h = rd16(d, p);
        p += 2;
        // The upper ten bits are the tag code and the lower six the length: 0x0243 is code 9 with
        // 3 bytes. A length of 0x3F says that the real one follows in 32 bits.
        uint16_t code = h >> 6;
        uint32_t len = h & 0x3F;
        if (len == 0x3F) len = rd32(d, p), p += 4;
        if (p + len > d.size()) throw std::runtime_error("tag beyond the file");
        std::vector<uint8_t> body(d.begin() + long(p), d.begin() + long(p + len));
        p += len;
        m.tags.push_back(code);
        if (code == 36) {
            uint16_t id = rd16(body, 0);
            int w = rd16(body, 3), ht = rd16(body, 5);
            uLongf size = uLongf(w) * ht * 4;
            std::vector<uint8_t> px(size);
            // uncompress replaces size with the number of bytes it produced, so a stream that is
            // too short fails the last test.
            if (body.at(2) != 5 ||
                uncompress(px.data(), &size, body.data() + 7, uLong(body.size() - 7)) != Z_OK ||
                size != px.size())
                throw std::runtime_error("bad bitmap");
            m.bitmaps[id] = {w, ht};
            m.bitmapPixels[id] = std::move(px);
        } else if (code == 2) {
            uint16_t id = rd16(body, 0);
            BitReader b(body, 2);
            int rn = int(b.u(5));
            for (int i = 0; i < 4; ++i)
                b.s(rn);
            size_t q = b.align();
            if (body.at(q) != 1) throw std::runtime_error("shape with other than one fill");
            uint8_t type = body.at(q + 1);
            // 0x41 and 0x43 are the clipped bitmap fills, smoothed and unsmoothed. Movie numbers
            // its characters from 1, which leaves 0 free for a solid fill.
            m.shapeBitmap[id] = (type == 0x41 || type == 0x43) ? rd16(body, q + 2) : 0;
        } else if (code == 34) {
            ParsedButton btn;
            uint16_t id = rd16(body, 0);
            uint16_t offset = rd16(body, 3);
            size_t q = 5;
            while (body.at(q) != 0) {
                ParsedButton::Part part{};
                part.states = body[q];
                part.character = rd16(body, q + 1);
                part.depth = rd16(body, q + 3);
                BitReader b(body, q + 5);
                matrix(b, part.tx, part.ty);
                q = b.align();
                BitReader c(body, q); // colour transform
                uint32_t add = c.u(1), mult = c.u(1), bits = c.u(4);
                for (uint32_t i = 0; i < 4 * (add + mult); ++i)
                    c.s(int(bits));
                q = c.align();
                btn.parts.push_back(part);
            }
            // The offset counts from its own field at byte 3 to the first action; q stands on the
            // zero byte that ends the parts.
            if (size_t(3) + offset != q + 1) throw std::runtime_error("button action offset mismatch");
            q += 1;
            uint16_t size = rd16(body, q);
            btn.conditions = rd16(body, q + 2);
            if (size != 0) throw std::runtime_error("more than one condition");
            size_t a = q + 4;
            while (body.at(a) != 0) {
                uint8_t op = body[a];
                uint16_t alen = op >= 0x80 ? rd16(body, a + 1) : 0;
                if (op == 0x83) {
                    std::string s(body.begin() + long(a + 3), body.begin() + long(a + 3 + alen));
                    size_t z = s.find('\0');
                    // The data is the URL, a zero, the target and a zero. For "ab", zero, "c",
                    // zero the size is 5 and z is 2, leaving 5 - 2 - 2 = 1 character of target.
                    btn.getUrls.push_back({s.substr(0, z), s.substr(z + 1, s.size() - z - 2)});
                }
                // Opcodes below 0x80 are one byte long; the others carry a two-byte length and
                // that much data.
                a += 1 + (op >= 0x80 ? 2 + alen : 0);
            }
            if (a + 1 != body.size()) throw std::runtime_error("bytes after the button's actions");
            m.buttons[id] = btn;
        } else if (code == 26) {
            ParsedMovie::Place pl{};
            // 0x06 means that a character and a matrix are present and nothing else, which fixes
            // the offsets read below.
            if (body.at(0) != 0x06) throw std::runtime_error("unexpected placement flags");
            pl.depth = rd16(body, 1);
            pl.character = rd16(body, 3);
            BitReader b(body, 5);
            matrix(b, pl.tx, pl.ty);
            m.places.push_back(pl);
        } else if (code == 0 && p != d.size()) {
            throw std::runtime_error("data after the end tag");
        }
    }
    return m;
}

} // namespace tavorin::swf::test
