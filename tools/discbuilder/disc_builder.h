#pragma once
// Writes a complete library disc folder: setup at the top, the folder CAB with the reader's files
// (program, tables, covers, window pictures, menu movie, sounds, help pages, report definition,
// player), and the folders System and Fonts with their list files. The disc is written into a fresh folder
// beside the target and renamed into place at the end, so a failure never leaves a half-written disc.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavorin::disc {

struct DiscOptions {
    std::filesystem::path out;
    std::filesystem::path manifest;    // empty: a tiny built-in catalogue of three books
    std::filesystem::path nodeModules; // npm packages (fonts, player); empty: found from the manifest or cwd
    std::filesystem::path programs; // folder holding the built Tavorin, setup, uninstall, tavorin-cli, if any
    // The Qt runtime the programs run on from the disc (qt_runtime.sh writes it): placed as CAB/qt, as
    // hard links where the volume allows. Empty: the programs use the system's Qt.
    std::filesystem::path qtRuntime;
};

struct DiscReport {
    int books = 0;
    int pictures = 0;
    std::vector<std::string> warnings;
};

// A failed step; what() names the step and the file or input it failed on.
class DiscError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

DiscReport buildDisc(const DiscOptions& options);

// The font files the disc carries in Fonts\ and their FONT.TXT lines, in the folder's name order.
struct DiscFont {
    std::filesystem::path source;
    std::string file;      // name in Fonts\ (the registry value data)
    std::string valueName; // registry value name, "Vazirmatn Bold (TrueType)"
};
std::vector<DiscFont> discFonts(const std::filesystem::path& nodeModules);
std::string fontList(const std::vector<DiscFont>& fonts); // FONT.TXT, CRLF lines

// The qt.conf beside a program whose Qt runtime lies in the folder prefix (relative to the program).
std::string qtConf(const std::string& prefix);

} // namespace tavorin::disc
