#pragma once
// The system's display modes, as the display-mode record (the ANSI DEVMODE, 156 bytes) holds them:
// XRandR on Linux (the xrandr tool), the display settings on Windows. A mode the display cannot take
// leaves it as it is.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavorin {

inline constexpr std::size_t kDevModeSize = 156;
using DevMode = std::array<std::uint8_t, kDevModeSize>;

inline constexpr std::size_t kDevModeFieldsOffset = 40;
inline constexpr std::size_t kDevModeWidthOffset = 108;
inline constexpr std::size_t kDevModeHeightOffset = 112;
inline constexpr std::uint32_t kDevModeWidthAndHeight = 0x00180000; // DM_PELSWIDTH | DM_PELSHEIGHT

class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // Mode number index of the current display into record; false when there is no such mode (the
    // record must then be left as it was).
    virtual bool enumerate(int index, DevMode& record) = 0;
    // Changes the display to record, with flag 1: now, and stored as the user's setting.
    virtual void change(const DevMode& record, int flags) = 0;
};

DisplayModes& systemDisplayModes();

} // namespace tavorin
