/*
 * Passes a resolution to setDisplayMode, replacing a zero width or height separately.
 */
#include "reader/startup/display_mode.h"

#include "reader/platform/display_mode.h"

namespace tavorin {

void ChangeRes(int width, int height) {
    setDisplayMode(width ? width : 800, height ? height : 600);
}

} // namespace tavorin
