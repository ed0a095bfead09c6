#pragma once
// The system's display modes for ChangeRes: XRandR on Linux (the xrandr tool), the display settings
// on Windows. A mode the display cannot take leaves it as it is.

#include "reader/startup/display.h"

namespace tavorin {

DisplayModes& systemDisplayModes();

} // namespace tavorin
