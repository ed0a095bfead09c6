#pragma once
// Window tests: a minimal menu movie (SWF 8, one frame) whose single button covers the whole stage and
// sends one fscommand when clicked.

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::test {

class SwfBits {
public:
    void u(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc_ = std::uint8_t((acc_ << 1) | ((v >> i) & 1));
            if (++n_ == 8) flushByte();
        }
    }
    void s(std::int32_t v, int n) { u(std::uint32_t(v) & ((1u << n) - 1), n); }
    std::string done() {
        if (n_) {
            acc_ = std::uint8_t(acc_ << (8 - n_));
            flushByte();
        }
        return std::move(out_);
    }

private:
    void flushByte() {
        out_.push_back(char(acc_));
        acc_ = 0;
        n_ = 0;
    }
    std::string out_;
    std::uint8_t acc_ = 0;
    int n_ = 0;
};

inline int signedBits(std::int32_t v) {
    int n = 1;
    while (v >= (1 << (n - 1)) || v < -(1 << (n - 1)))
        ++n;
    return n;
}

inline std::string le16(unsigned v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
inline std::string le32(unsigned v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

inline std::string swfTag(unsigned code, const std::string& body) {
    if (body.size() < 0x3F) return le16((code << 6) | unsigned(body.size())) + body;
    return le16((code << 6) | 0x3F) + le32(unsigned(body.size())) + body;
}

inline std::string swfRect(int x0, int x1, int y0, int y1) {
    SwfBits b;
    const int n = std::max({signedBits(x0), signedBits(x1), signedBits(y0), signedBits(y1)});
    b.u(unsigned(n), 5);
    for (int v : {x0, x1, y0, y1})
        b.s(v, n);
    return b.done();
}

// A movie of w x h pixels: a button over all of it that sends fscommand(command, args) on release.
inline std::string menuMovie(const std::string& command, const std::string& args, int w = 400, int h = 300) {
    const int tw = 20 * w, th = 20 * h;
    std::string tags = swfTag(69, le32(0));            // FileAttributes
    tags += swfTag(9, std::string("\x20\x40\x80", 3)); // background
    // DefineShape 1: a filled rectangle.
    std::string shape =
        le16(1) + swfRect(0, tw, 0, th) + std::string("\x01\x00\x80\x00\x00", 5) + '\0' + '\x10';
    SwfBits p;
    p.u(0, 1), p.u(0, 1), p.u(0, 1), p.u(1, 1), p.u(0, 1), p.u(1, 1); // style change: fill1, move to 0,0
    p.u(1, 5), p.s(0, 1), p.s(0, 1);
    p.u(1, 1);
    for (auto [dx, dy] : {std::pair{tw, 0}, {0, th}, {-tw, 0}, {0, -th}}) {
        const int n = std::max(2, signedBits(dx ? dx : dy));
        p.u(1, 1), p.u(1, 1), p.u(unsigned(n - 2), 4), p.u(0, 1), p.u(dy ? 1 : 0, 1), p.s(dx ? dx : dy, n);
    }
    p.u(0, 1), p.u(0, 5);
    tags += swfTag(2, shape + p.done());
    // DefineButton2 2 over shape 1, GetURL "FSCommand:command" with target args on OverDownToOverUp.
    std::string record =
        std::string("\x0F", 1) + le16(1) + le16(1) + std::string("\x00\x00", 2); // matrix, cxform
    std::string chars = record + '\0';
    std::string payload = "FSCommand:" + command + '\0' + args + '\0';
    std::string actions = std::string("\x83", 1) + le16(unsigned(payload.size())) + payload + '\0';
    std::string cond = le16(0) + le16(1 << 3) + actions;
    tags += swfTag(34, le16(2) + '\0' + le16(unsigned(2 + chars.size())) + chars + cond);
    tags += swfTag(26, std::string("\x06", 1) + le16(1) + le16(2) + '\0'); // PlaceObject2 at depth 1
    tags += swfTag(1, "") + swfTag(0, "");
    std::string header = swfRect(0, tw, 0, th) + le16(24 << 8) + le16(1);
    return "FWS\x08" + le32(unsigned(8 + header.size() + tags.size())) + header + tags;
}

} // namespace tavorin::test
