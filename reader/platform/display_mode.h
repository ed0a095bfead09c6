#pragma once
// Switching the display's resolution through the system (XRandR on Linux, the display settings on
// Windows). False when the system would not take the mode; the display is then left as it is.

namespace tavorin {

bool setDisplayMode(int width, int height);

} // namespace tavorin
