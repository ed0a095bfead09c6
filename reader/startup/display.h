#pragma once
// Switching the display to a resolution: the display-mode record (the ANSI DEVMODE, 156 bytes) is
// filled from the last mode the system lists, then width, height and the flags saying so are written.

#include "reader/platform/display_mode.h"

#include <cstdint>
#include <string>

namespace tavorin {

// The number as 4 bytes, lowest first.
std::string LongToStr(std::uint32_t number);

// The record ChangeRes hands to the system. A width or height of 0 (or less) stands for 800 or 600.
DevMode buildDisplayMode(DisplayModes& modes, int width, int height);

// Switches the display; the outcome is not looked at.
void ChangeRes(DisplayModes& modes, int width = 0, int height = 0);

} // namespace tavorin
