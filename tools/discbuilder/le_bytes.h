#pragma once
// Little-endian numbers appended to a byte buffer, as the SWF, WAVE and GIF formats store them.

#include <cstdint>
#include <vector>

namespace tavorin::disc::le {

inline void u16(std::vector<uint8_t>& to, uint32_t v) {
    to.push_back(uint8_t(v));
    to.push_back(uint8_t(v >> 8));
}
inline void u32(std::vector<uint8_t>& to, uint32_t v) {
    u16(to, v & 0xFFFF);
    u16(to, v >> 16);
}

} // namespace tavorin::disc::le
