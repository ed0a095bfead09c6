#pragma once
// The splash's see-through colour: the splash window's background, and the colour that the disc's
// splash.gif shows where it is transparent. The disc builder paints with the same value.

#include <cstdint>

namespace tavorin {

// 0xRRGGBB
inline constexpr std::uint32_t kSplashKeyColour = 0xFF00FF;

} // namespace tavorin
