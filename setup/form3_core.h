#pragma once
// The path window's work without its window: the fixed names, the installation engine that runs when
// the user confirms the path (NextClick) and the steps that tie the installation into the system.
// The window shows what the engine reports through EngineView.

#include "installkit/platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavorin::setup {

struct FixedNames {
    std::string productName = "Tavorin";
    std::string installFolder = "Tavorin"; // held apart from the product name although equal
    // "کتابخانه ورتاسين" in code page 1256
    std::string persianTitle = "\x98\xCA\xC7\xC8\xCE\xC7\xE4\xE5 \xE6\xD1\xCA\xC7\xD3\xED\xE4";
    std::string programGroup = "Barzand";
    std::string sourceFolder = "CAB";
};

inline const char* const kUninstallKey = "Software\\Microsoft\\windows\\CurrentVersion\\uninstall\\";
inline const char* const kFontKeys[] = {"Software\\Microsoft\\windows\\CurrentVersion\\Fonts",
                                        "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"};

// Messages of the engine (UTF-8 for the window's message box).
inline const char* const kNoSpaceMessage = "فضاي كافي جهت نصب در درايو مقصد وجود ندارد";
inline const char* const kNoTargetMessage = "Sorry, System Can not Create Setup Directory";
inline const char* const kNoCabMessage =
    "پوشه CAB روي ديسک پيدا نشد. برنامه نصب را از پوشه ديسک کتابخانه اجرا کنيد؛ چيزي نصب نشد.";

// A condition that ends setup: the window shows the message and the program ends at once.
struct FatalError {
    enum class Icon { Information, Warning };
    std::string message;
    Icon icon = Icon::Information;
};

// The tables the scan fills: relative paths below CAB with the system's separator, no trailing one.
// They grow with the disc, so a disc of more than 1000 folders or 10000 files installs whole.
struct SourceTables {
    std::vector<std::string> directories;
    std::vector<std::string> files;
    std::vector<int64_t> sizes; // parallel to files; 64-bit, so that files over 2 GiB count right
    int64_t totalSize = 0;
};

// Bytes in the gauge's units of 1000, rounded to the nearest whole number with halves to the even one.
int64_t gaugeUnits(int64_t bytes);

class EngineView {
public:
    virtual ~EngineView() = default;
    virtual void processEvents() = 0;
    virtual void hideStartButtons() = 0;            // Next and back
    virtual void showProgress(int64_t maximum) = 0; // the waiting text and the gauge
    virtual void setGaugePosition(int64_t position) = 0;
    virtual void setFileName(const std::string& text) = 0; // FileNameLabel
    virtual void showEndScreen(bool newerSystem) = 0;      // ImageToz when true, else ImageToz2; OkExit
};

// The end screen's picture: on Windows the one whose regional-settings instructions fit the system's
// generation (ImageToz from version 6, else ImageToz2); elsewhere one without Windows instructions.
const char* endPicture(bool newerSystem);

class Installer {
public:
    Installer(installkit::Platform& platform, std::string startDirectory);

    FixedNames names;
    // How closely the window follows the copy: the gauge and the file name are shown, and pending
    // window messages processed, for the first and the last file, for a file when this long has
    // passed since the last one shown, and for a file whose copy, at the speed of the copy so far,
    // takes this long or longer. A screen cannot show more, and showing every small file would cost
    // more than copying it. Zero shows every file.
    std::chrono::nanoseconds progressEvery = std::chrono::milliseconds(16);
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };

    const std::string& startDirectory() const { return start_; }
    // The path label's first text: the default parent followed by the install folder name.
    std::string defaultPath() const;

    // NextClick: the whole installation into target. Throws FatalError for the conditions that end
    // setup and installkit::InstallError for a refused operation (the run stops there, the window
    // keeps its installing state).
    void run(const std::string& target, EngineView& view);
    bool started() const { return started_; }

    // Steps, usable on their own.
    void ScanSource(const std::string& prefix);
    void CreateTargetTree();
    void CopyOneFile(const std::string& source, const std::string& destination);
    void InstallSystemFiles();
    void InstallFonts();
    void writeInstallCfg();
    void CreateShortcutsAndKey();

    const SourceTables& tables() const { return tables_; }
    const std::vector<std::pair<std::string, std::string>>& fontPairs() const { return fontPairs_; }
    void setTarget(std::string target) { target_ = std::move(target); }
    void setMajorVersion(int v) { major_ = v; }

private:
    // A path of the disc, relative to the start directory, in any letter case.
    std::string disc(const std::string& relative) const;
    std::string join(const std::string& dir, const std::string& name) const;
    std::vector<std::string> readLines(const std::string& file) const;
    void renameShipped(const std::string& shipped, const std::string& installed);
    // Whether the target already holds the file in any letter case; each folder is listed once, and
    // the files the run copies are added to what it holds.
    bool targetHolds(const std::string& folder, const std::string& name);
    void targetGained(const std::string& folder, const std::string& name);

    installkit::Platform& platform_;
    std::string start_;
    std::string target_;
    int major_ = 0;
    bool started_ = false;
    SourceTables tables_;
    std::vector<std::pair<std::string, std::string>> fontPairs_; // (value data, value name)
    bool fontListComplete_ = false;
    std::map<std::string, std::set<std::string>> targetNames_; // folder -> its entries' names, lower case
};

} // namespace tavorin::setup
