#pragma once
// Paints the pictures a window's layout table names: every background variant (panels, fields, art
// captions and the hot spots' buttons) and every hover picture (the item lit, at its rect's size).

#include "installkit/layout.h"
#include "reader/helpers/layout.h"

#include <QImage>
#include <QString>

#include <span>
#include <vector>

namespace tavorin::disc {

struct Picture {
    QString readerPath; // as the table names it: "image\\back_lib.jpg"
    QImage image;
};

// scale: pixels a unit of the table (2 for the "@2x" pictures of screens at 200 %).
std::vector<Picture> paintWindow(const layout::Window& window, int scale = 1);

// A picture's name at a scale, as Qt names them: "image\\back_lib.jpg" at 2 is "image\\back_lib@2x.jpg".
QString scaledName(const QString& name, int scale);
// The pictures renamed for their scale.
std::vector<Picture> atScale(std::vector<Picture> pictures, int scale);

// Every window table the disc builder paints (the registry lists them): the reader's windows, whose
// pictures go below CAB\, and the installer's (setup and uninstall), each with the disc folder its
// pictures go to: setup's lie beside it at the disc's top, the uninstaller's in CAB, which installs them
// beside it.
std::span<const layout::Window* const> layoutRegistry();
struct InstallerTable {
    const installkit::layout::Window* window;
    const char* discFolder; // "" for the disc's top
};
std::span<const InstallerTable> installerLayoutRegistry();

} // namespace tavorin::disc
