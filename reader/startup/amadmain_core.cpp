/*
 * Loads or creates the settings, derives the style sheet from them and chooses where the last-book
 * file lives. startupFiles runs these steps in that order, because the sheet is built from the
 * slots just loaded, and collects each outcome in one report. Existing files are not overwritten
 * here: damaged or short settings are completed in memory only. The text builders and the defaults
 * also serve the settings window, so a change to them affects what its OK writes.
 */
#include "reader/startup/amadmain_core.h"

#include "reader/helpers/code_color.h"
#include "reader/helpers/cp1256.h"
#include "reader/helpers/font_text.h"
#include "reader/helpers/lines.h"
#include "reader/helpers/m2sh.h"
#include "reader/helpers/path_text.h"
#include "reader/platform/files.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace tavorin {

namespace {

// The number of lines in a written settings file. Slots beyond it can be held in memory but do not
// reach the disk.
constexpr size_t kSlots = 8;
constexpr size_t kMaxLine = 254;
// A few lines of font and colour texts: a longer settings file counts as unreadable.
constexpr size_t kSettingsFileLimit = 64 * 1024;
// Counted from 0. Only these slots are checked for a readable font text; the others are taken as
// they are.
constexpr size_t kFontSlots[] = {0, 3, 6};

bool isFontSlot(size_t i) {
    for (size_t f : kFontSlots)
        if (f == i) return true;
    return false;
}

// A family name or a size as the sheet may hold it: the characters that would end the declaration, the
// rule or the sheet (";{}<>" and control characters) are left out; ordinary values stay byte for byte.
std::string sheetValue(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Where char is signed, Arabic letters in cp1256 are negative and would fall under the
        // 0x20 test, so the comparison is made on the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view(";{}<>").find(c) != std::string_view::npos) continue;
        out += c;
    }
    return out;
}

const char* weight(bool bold) {
    return bold ? "font-weight:bold;" : "font-weight:normal;";
}

} // namespace

const std::vector<std::string>& defaultPrinterSettings() {
    static const std::vector<std::string> defaults = {
        "B Lotus,14,N", "0", "12702173", "B Lotus,18,N", "0", "16777215", "Tahoma,12,N", "64"};
    return defaults;
}

std::vector<std::string> readSettingsLines(std::string_view bytes) {
    return splitLines(bytes, kMaxLine, LongLines::cut);
}

std::string settingsFileText(const std::vector<std::string>& printer) {
    std::string out;
    for (size_t i = 0; i < kSlots; ++i) {
        // Only a missing slot takes its default; one that is present but empty becomes an empty
        // line.
        out += i < printer.size() ? printer[i] : defaultPrinterSettings()[i];
        out += "\r\n";
    }
    return out;
}

// Repairs the slots in place and answers true when anything was replaced. Missing slots are added
// first, so the check that follows can index all eight. Three lines, for example, gain indexes 3
// to 7 from the defaults, while slots past the eighth are left alone.
bool completePrinterSettings(std::vector<std::string>& printer) {
    bool filled = false;
    const auto& defaults = defaultPrinterSettings();
    if (printer.size() < kSlots) {
        for (size_t i = printer.size(); i < kSlots; ++i)
            printer.push_back(defaults[i]);
        filled = true;
    }
    for (size_t i = 0; i < kSlots; ++i) {
        if (isFontSlot(i) && !readFontText(printer[i])) {
            printer[i] = defaults[i];
            filled = true;
        }
    }
    return filled;
}

std::string styleSheetText(const std::vector<std::string>& given) {
    std::vector<std::string> printer = given;
    // Done on a copy, so the caller's slots keep their text. It also replaces unreadable font
    // texts, which the two dereferences below depend on.
    completePrinterSettings(printer);
    FontText text = *readFontText(printer[3]);
    FontText note = *readFontText(printer[6]);
    for (FontText* f : {&text, &note}) {
        f->name = sheetValue(f->name);
        f->size = sheetValue(f->size);
    }
    // Colour numbers hold red in the lowest byte, so 255 becomes RGB(255,0,0) and 16711680 becomes
    // RGB(0,0,255).
    const std::string background = code_color(std::string_view(printer[5]));
    const std::string colour = code_color(std::string_view(printer[4]));
    const std::string noteColour = code_color(std::string_view(printer[7]));

    const std::string sp3 = "   ";
    const std::string lines[] = {
        "body{",
        sp3 + "background :" + background + ";",
        sp3 + "font-family:" + text.name + ";",
        sp3 + "font-size:" + text.size + "px;",
        sp3 + "color:" + colour + ";",
        sp3 + "text-align:justify;",
        sp3 + weight(text.bold),
        sp3 + "text-decoration:none;",
        sp3 + "margin-right:10px;",
        sp3 + "margin-left:10px;",
        "}",
        "h2{",
        "\tfont-family:" + text.name + ";",
        "\tfont-size:" + text.headingSize + "px;",
        "\ttext-align: justify;",
        "\tfont-weight:bold;",
        "\tcolor: Blue;",
        "\ttext-decoration: none;",
        "}",
        "h3{",
        "\tfont-family:" + text.name + ";",
        "\tfont-size:" + text.headingSize + "px;",
        "\ttext-align: center;",
        "\tfont-weight:bold;",
        "\tcolor:red;",
        "\ttext-decoration:none;",
        "}",
        "h6{",
        sp3 + "font-family:" + note.name + ";",
        sp3 + "font-size:" + note.size + "px;",
        sp3 + "color:" + noteColour + ";",
        sp3 + "text-align:right;",
        " \ttext-decoration:none;",
        std::string("  ") + weight(note.bold),
        "}",
    };
    // Stops the build when a line is added or dropped without this count being changed as well.
    static_assert(std::size(lines) == 35);
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// Answers with at least eight slots on every path. A file that exists is read but not rewritten;
// one that is absent is created from the defaults if its folder is there. The report records which
// of these happened.
std::vector<std::string> loadPrinterSettings(const PathResolver& paths, StartupFilesReport& report) {
    const fs::path file = paths.resolve(kSettingsFile);
    std::error_code ec;
    std::vector<std::string> printer;
    // symlink_status does not follow links, so a link with a missing target still counts as
    // existing. It then goes through the read branch and is not taken for an absent file.
    if (fs::exists(fs::symlink_status(file, ec))) {
        if (auto bytes = readWholeFile(file, kSettingsFileLimit)) {
            printer = readSettingsLines(*bytes);
            report.settings = StartupFilesReport::Settings::Read;
        } else {
            report.settings = StartupFilesReport::Settings::Unreadable;
        }
        // Serves both outcomes above. After a failed read the array is empty and receives all
        // eight defaults, and the file on disk stays as it is.
        report.settingsCompleted = completePrinterSettings(printer);
        return printer;
    }
    printer = defaultPrinterSettings();
    // The folder FONT is the installation's; without it the defaults stay in memory only.
    const bool created = fs::is_directory(file.parent_path(), ec) &&
                         createNewFile(file, settingsFileText(printer)) == CreateResult::Created;
    report.settings =
        created ? StartupFilesReport::Settings::Created : StartupFilesReport::Settings::NotCreated;
    return printer;
}

StartupFilesReport::StyleSheet writeStyleSheetIfMissing(const PathResolver& paths,
                                                        const std::vector<std::string>& printer) {
    using S = StartupFilesReport::StyleSheet;
    fs::path file;
    // Making the folder or resolving the name can throw; that becomes Failed here, so startupFiles
    // can report it as a message.
    try {
        paths.createDirectories("html");
        file = paths.resolve(kStyleSheetFile);
    } catch (const std::exception&) {
        return S::Failed;
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return S::Existing;
    switch (createNewFile(file, styleSheetText(printer))) {
    case CreateResult::Created:
        return S::Written;
    // The file can appear between the check above and this attempt. It then counts as existing and
    // keeps its contents.
    case CreateResult::Exists:
        return S::Existing;
    case CreateResult::Failed:
        break;
    }
    return S::Failed;
}

// Prefers the installation's own folder and falls back to the temporary one when the file can be
// neither opened nor created there. The caller may pass null for inTemp if it does not need to
// know which was chosen.
std::string locateLastbook(const PathResolver& paths, bool* inTemp) {
    const fs::path here = paths.resolve(kLastBookFile);
    const bool usable = canOpenOrCreate(here);
    if (inTemp) *inTemp = !usable;
    if (usable) return pathText(here);
    fs::path temp = tempDirectory() / std::string(kLastBookFile);
    temp.make_preferred();
    return pathText(temp);
}

void createSharedState(SharedState& state, const std::string& today) {
    // Assigning a new object clears everything held before, including slots and the last-book
    // path, so this belongs before startupFiles.
    state = SharedState{};
    state.tar = today;
}

StartupFilesReport amadmainFiles(const PathResolver& paths, SharedState& state, const std::string& today) {
    createSharedState(state, today);
    return startupFiles(paths, state);
}

StartupFilesReport startupFiles(const PathResolver& paths, SharedState& state) {
    StartupFilesReport report;
    // Comes first because the sheet below is built from these slots.
    state._printer = loadPrinterSettings(paths, report);
    report.styleSheet = writeStyleSheetIfMissing(paths, state._printer);
    // Only a failed style sheet yields a message. Settings that could not be read or created are
    // noted in the report alone, and the last-book step runs in either case.
    if (report.styleSheet == StartupFilesReport::StyleSheet::Failed)
        report.message = StartupFilesReport::Message{
            cp1256::fromUtf8("سيستم قادر به ايجاد فايل main.css در شاخه html نمي باشد"), 16,
            cp1256::fromUtf8("اخطار")};
    state.lastbook = locateLastbook(paths, &report.lastbookInTemp);
    return report;
}

StartupFilesReport amadmainFiles(const PathResolver& paths, SharedState& state) {
    return amadmainFiles(paths, state, m2shToday());
}

} // namespace tavorin
