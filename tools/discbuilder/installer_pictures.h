#pragma once
// Paints the pictures an installer window's layout table names (setup and uninstall): each picture at
// the window's size on the silver colour key, which the window makes see-through.

#include "installkit/layout.h"
#include "tools/discbuilder/window_pictures.h"

#include <vector>

namespace tavorin::disc {

std::vector<Picture> paintInstallerWindow(const installkit::layout::Window& window, int scale = 1);

} // namespace tavorin::disc
