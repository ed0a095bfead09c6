/*
 * Computes the chooser's texts and paths without touching a window. Disk sizes become grouped KB
 * figures, chosenPath appends the install folder name to a folder, and chooserStart takes it off
 * again to find where to open.
 */
#include "setup/form4_core.h"

#include "setup/strunit.h"

namespace tavorin::setup {

std::string GroupThousands(const std::string& s) {
    // (length + 2) / 3 - 1 commas, each before a group of three characters counted from the right.
    std::string out;
    out.reserve(s.size() + s.size() / 3);
    for (size_t i = 0; i < s.size(); ++i) {
        // For "1234567", 6 characters remain at i = 1 and 3 at i = 4, so commas go before the 2
        // and the 5.
        if (i > 0 && (s.size() - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out;
}

DiskFigures diskFigures(installkit::Volumes& volumes, const std::string& folder) {
    auto kb = [](int64_t bytes) {
        return GroupThousands(std::to_string((bytes < 0 ? -bytes : bytes) / 1024));
    };
    return {kb(volumes.totalSize(folder)), kb(volumes.freeSpace(folder))};
}

std::string chosenPath(const std::string& folder, const std::string& installFolder) {
    std::string path = folder;
    if (RightPart(path, 1) != std::string(1, installkit::kSep)) path += installkit::kSep;
    return path + installFolder;
}

std::string chooserStart(installkit::Files& files, const std::string& path, const std::string& installFolder,
                         const std::string& fallback) {
    std::string parent;
    if (path.size() <= 255) {
        // The cut goes by length alone: "C:\Apps\Tavorin" has 15 characters, so 7 are removed from
        // position 9, leaving "C:\Apps\".
        parent = ReplaceAt(path, uint8_t(path.size() - installFolder.size() + 1),
                           uint8_t(installFolder.size()), "");
    } else if (path.size() >= installFolder.size()) {
        // Past the 8-bit positions the same cut is made on the whole text.
        parent = path.substr(0, path.size() - installFolder.size());
    }
    if (parent.empty() || !files.isDirectory(parent)) return fallback;
    return parent;
}

} // namespace tavorin::setup
