#pragma once
// Test helpers of setup: a small disc in a scratch home and an engine view that records what the
// window would show.

#include "installkit/test_home.h"
#include "setup/form3_core.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace tavorin::test {

// The reader and the uninstaller of the test discs: scripts that record their start in their folder.
inline const char* const kFakeReader = "#!/bin/sh\npwd > reader-started\n";
inline const char* const kFakeUninstaller = "#!/bin/sh\nexit 0\n";

// A disc below the scratch home: each entry is a path relative to the disc ('/' separated) and its
// bytes; a path ending in '/' is an empty folder.
inline std::filesystem::path writeDisc(const ScratchHome& h,
                                       const std::map<std::string, std::string>& entries,
                                       const std::string& name = "disc") {
    for (const auto& [rel, bytes] : entries) {
        if (!rel.empty() && rel.back() == '/')
            std::filesystem::create_directories(h.root() / name / rel);
        else
            h.write(name + "/" + rel, bytes);
    }
    std::filesystem::create_directories(h.root() / name);
    return h.root() / name;
}

// The first bytes of a 64-bit ELF file (a program or a library of the Qt runtime).
inline const std::string kElfHead = std::string("\x7f\x45LF\x02\x01\x01") + std::string(57, '\0');

inline std::map<std::string, std::string> smallDisc() {
    return {{"CAB/Tavorin.dat", kFakeReader},
            {"CAB/uninstall.dat", kFakeUninstaller},
            {"CAB/data/LibMain.dbf", std::string(1500, 'm')},
            {"CAB/data/LibList.dbf", std::string(2500, 'l')},
            {"CAB/help/index.htm", "<html></html>"},
            {"CAB/effect/", ""}};
}

// The sample disc that the build writes, as hard links in folder (copies where the volume refuses
// them), without its Qt runtime CAB/qt: these tests install it again and again and start none of its
// programs.
inline std::filesystem::path sampleDiscWithoutRuntime(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const char* build = std::getenv("TAVORIN_BUILD_DIR");
    if (!build) throw std::runtime_error("TAVORIN_BUILD_DIR is not set");
    const fs::path from = fs::path(build) / "disc";
    const fs::path to = folder / "disc";
    if (!fs::is_directory(from / "CAB"))
        throw std::runtime_error("the sample disc is built with the project");
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = it->path().lexically_relative(from);
        if (rel == fs::path("CAB/qt")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            fs::create_directories(to / rel);
            continue;
        }
        std::error_code linked;
        fs::create_hard_link(it->path(), to / rel, linked);
        if (linked) fs::copy_file(it->path(), to / rel);
    }
    return to;
}

// A volume whose free space and size are one given figure.
class FixedVolumes : public installkit::Volumes {
public:
    explicit FixedVolumes(int64_t bytes) : bytes_(bytes) {}
    std::vector<installkit::Volume> list() override { return {{"/"}}; }
    int64_t freeSpace(const std::string&) override { return bytes_; }
    int64_t totalSize(const std::string&) override { return bytes_; }

private:
    int64_t bytes_;
};

struct RecordingView : setup::EngineView {
    std::vector<std::string> events;
    int processed = 0;
    void processEvents() override { ++processed; }
    void hideStartButtons() override { events.push_back("hide"); }
    void showProgress(int64_t max) override { events.push_back("max " + std::to_string(max)); }
    void setGaugePosition(int64_t pos) override { events.push_back("pos " + std::to_string(pos)); }
    void setFileName(const std::string& text) override { events.push_back(text); }
    void showEndScreen(bool newer) override { events.push_back(newer ? "end ImageToz" : "end ImageToz2"); }
};

} // namespace tavorin::test
