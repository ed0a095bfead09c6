/*
 * Cuts and joins texts by 1-based positions, with ReplaceAt built on the other routines. An empty
 * text or position 0 gives an empty result.
 */
#include "setup/strunit.h"

namespace tavorin::setup {

std::string LeftPart(const std::string& s, uint8_t n) {
    if (s.empty() || n == 0) return {};
    if (s.size() < n) return s;
    return s.substr(0, n);
}

std::string RightPart(const std::string& s, uint8_t n) {
    if (s.empty() || n == 0) return {};
    if (s.size() < n) return s;
    return s.substr(s.size() - n);
}

namespace {
// The count from p to the end, as a caller of the 8-bit routines passes it.
uint8_t countFrom(const std::string& s, size_t p) {
    return uint8_t(s.size() - p + 1);
}
} // namespace

std::string MidPart(const std::string& s, uint8_t p, uint8_t n) {
    if (s.empty() || p == 0 || n == 0 || s.size() < p) return {};
    // For "abcdef", position 4 and count 10, 2 < 10 holds and the last 3 characters are taken.
    // Past 255 characters that count would wrap, so substr is used.
    if (s.size() - p < n) return s.size() > 255 ? s.substr(p - 1) : RightPart(s, countFrom(s, p));
    return s.substr(p - 1, n);
}

std::string ReplaceAt(const std::string& s, uint8_t p, uint8_t n, const std::string& t) {
    if (s.empty() || p == 0) return {};
    std::string cut = s;
    // erase stops at the end of the text by itself.
    if (n > 0 && p <= cut.size()) cut.erase(p - 1, n);
    std::string tail;
    if (cut.size() >= p) tail = cut.size() > 255 ? cut.substr(p - 1) : MidPart(cut, p, countFrom(cut, p));
    const std::string head = LeftPart(cut, uint8_t(p - 1));
    return head + t + tail;
}

} // namespace tavorin::setup
