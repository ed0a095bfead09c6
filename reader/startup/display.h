#pragma once
// Switching the display to a resolution: the display-mode record (the ANSI DEVMODE, 156 bytes) is
// filled from the last mode the system lists, then width, height and the flags saying so are written.

#include <array>
#include <cstdint>
#include <string>

namespace tavorin {

inline constexpr size_t kDevModeSize = 156;
using DevMode = std::array<std::uint8_t, kDevModeSize>;

inline constexpr size_t kDevModeFieldsOffset = 40;
inline constexpr size_t kDevModeWidthOffset = 108;
inline constexpr size_t kDevModeHeightOffset = 112;
inline constexpr std::uint32_t kDevModeWidthAndHeight = 0x00180000; // DM_PELSWIDTH | DM_PELSHEIGHT

// The number as 4 bytes, lowest first.
std::string LongToStr(std::uint32_t number);

// The system's display modes.
class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // Mode number index of the current display into record; false when there is no such mode (the
    // record must then be left as it was).
    virtual bool enumerate(int index, DevMode& record) = 0;
    // Changes the display to record, with flag 1: now, and stored as the user's setting.
    virtual void change(const DevMode& record, int flags) = 0;
};

// The record ChangeRes hands to the system. A width or height of 0 (or less) stands for 800 or 600.
DevMode buildDisplayMode(DisplayModes& modes, int width, int height);

// Switches the display; the outcome is not looked at.
void ChangeRes(DisplayModes& modes, int width = 0, int height = 0);

} // namespace tavorin
