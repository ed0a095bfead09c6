#pragma once
// `ChangeRes`: switches the display to a resolution (0 stands for 800 by 600). Reports nothing; a
// display that cannot take the mode is left as it is.

namespace tavorin {

void ChangeRes(int width = 0, int height = 0);

} // namespace tavorin
