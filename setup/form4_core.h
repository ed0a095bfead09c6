#pragma once
// The folder chooser's work without its window: the disk figures, the path that OK makes and the
// folder the chooser opens at.

#include "installkit/platform.h"

#include <string>

namespace tavorin::setup {

// A comma before each group of three characters counted from the right ("1234567" -> "1,234,567").
std::string GroupThousands(const std::string& s);

struct DiskFigures {
    std::string total; // disk_kol, in KB
    std::string free;  // disk_free, in KB
};
// The figures of the volume that holds folder: absolute values divided by 1024, digits grouped; a
// volume that cannot be queried shows 0 (-1 divided by 1024).
DiskFigures diskFigures(installkit::Volumes& volumes, const std::string& folder);

// OK: the folder with exactly one separator before the install folder name.
std::string chosenPath(const std::string& folder, const std::string& installFolder);

// The folder the chooser opens at: the path without the install folder name at its end, or the
// fallback when that is no existing folder.
std::string chooserStart(installkit::Files& files, const std::string& path, const std::string& installFolder,
                         const std::string& fallback);

} // namespace tavorin::setup
