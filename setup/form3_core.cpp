/*
 * Installs the library from the disc's CAB folder: run scans it into tables, compares their total
 * with the free space, creates the folders, copies the files and ties the result into the system.
 * The steps share the tables, the target and the stored folder listings, so a step called by
 * itself needs these set first. A failure up to the space check leaves the engine ready for
 * another run; after it started_ bars one. Files already in the target are kept, while the two
 * programs arrive under .dat names and replace older ones by renaming.
 */
#include "setup/form3_core.h"

namespace tavorin::setup {

using installkit::InstallError;

// 2500 gives quotient 2 and remainder 500 and stays 2, as 2 is even; 3500 goes from 3 to 4; 2501
// is past the half and becomes 3.
int64_t gaugeUnits(int64_t bytes) {
    int64_t q = bytes / 1000;
    const int64_t r = bytes % 1000;
    if (r > 500 || (r == 500 && q % 2 != 0)) ++q;
    return q;
}

const char* endPicture(bool newerSystem) {
#ifdef _WIN32
    return newerSystem ? "ImageToz" : "ImageToz2";
#else
    static_cast<void>(newerSystem);
    return "ImageTozLinux";
#endif
}

Installer::Installer(installkit::Platform& platform, std::string startDirectory)
    : platform_(platform), start_(std::move(startDirectory)) {}

std::string Installer::defaultPath() const {
    // No separator is added here, so the default parent has to end with one.
    return platform_.folders->defaultInstallParent() + names.installFolder;
}

std::string Installer::join(const std::string& dir, const std::string& name) const {
    if (dir.empty()) return name;
    if (dir.back() == installkit::kSep || dir.back() == '/') return dir + name;
    return dir + installkit::kSep + name;
}

std::string Installer::disc(const std::string& relative) const {
    return platform_.files->resolve(join(start_, relative));
}

// Appends to the tables, so a new scan needs them emptied first, as run does. A folder is entered
// before its contents are scanned, which puts parents ahead of children for CreateTargetTree.
void Installer::ScanSource(const std::string& prefix) {
    const std::string cab = disc(names.sourceFolder);
    for (const installkit::DirEntry& e : platform_.files->list(join(cab, prefix))) {
        // Hidden and system entries are not listed on the disc.
        if (e.hidden || e.system) continue;
        const std::string rel = prefix + e.name;
        if (e.directory) {
            tables_.directories.push_back(rel);
            ScanSource(rel + installkit::kSep);
        } else if (e.size != 0) {
            tables_.files.push_back(rel);
            tables_.sizes.push_back(e.size);
            tables_.totalSize += e.size;
        }
    }
}

void Installer::CreateTargetTree() {
    if (!platform_.files->createDirectories(target_))
        throw FatalError{kNoTargetMessage, FatalError::Icon::Warning};
    for (const std::string& d : tables_.directories)
        platform_.files->createDirectories(join(target_, d)); // failures show when a file is copied into it
}

void Installer::CopyOneFile(const std::string& source, const std::string& destination) {
    platform_.files->copyFile(source, destination);
}

namespace {
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}
} // namespace

bool Installer::targetHolds(const std::string& folder, const std::string& name) {
    // The first question about a folder lists it; later ones use the stored set. Only A to Z are
    // lowered, so INDEX.HTM and index.htm match while letters outside ASCII compare byte for byte.
    auto [it, fresh] = targetNames_.try_emplace(folder);
    if (fresh)
        for (const installkit::DirEntry& e : platform_.files->list(folder))
            it->second.insert(lowerAscii(e.name));
    return it->second.count(lowerAscii(name)) != 0;
}

// Expects targetHolds to have listed the folder before, since an entry created here would pass for
// a full listing. Through this the second of two disc files that differ only in letter case is
// skipped.
void Installer::targetGained(const std::string& folder, const std::string& name) {
    targetNames_[folder].insert(lowerAscii(name));
}

void Installer::renameShipped(const std::string& shipped, const std::string& installed) {
    installkit::Files& files = *platform_.files;
    const std::string from = files.resolve(join(target_, shipped));
    // An older copy may be spelled in another letter case; it is looked up that way and removed so
    // that it does not stay beside the new one.
    const std::string old = files.resolve(join(target_, installed));
    if (files.exists(old))
        if (const std::string refused = files.removeFile(old); !refused.empty())
            throw InstallError("Cannot delete \"" + old + "\": " + refused);
    const std::string to = join(target_, installed);
    if (const std::string refused = files.rename(from, to); !refused.empty())
        throw InstallError("Cannot rename \"" + from + "\": " + refused);
    files.makeExecutable(to);
}

void Installer::run(const std::string& target, EngineView& view) {
    if (started_) return;
    // 1: the system's version, and the window repaints once before the scan.
    major_ = platform_.folders->platformMajorVersion();
    view.processEvents();
    // 2, 3: the disc's CAB folder, scanned from the start directory.
    installkit::Files& files = *platform_.files;
    if (!files.isDirectory(disc(names.sourceFolder))) throw FatalError{kNoCabMessage};
    tables_ = {};
    targetNames_.clear();
    ScanSource("");
    // 4, 5: the target and its free space.
    target_ = target;
    int64_t free = platform_.volumes->freeSpace(target_);
    // A volume reporting -1 becomes 1 and is refused whatever the total; -400 counts as 400 free
    // bytes.
    free = free < 0 ? -free : free;
    const int64_t total = tables_.totalSize < 0 ? -tables_.totalSize : tables_.totalSize;
    if (free == 1 || free < total) throw FatalError{kNoSpaceMessage};
    // 6, 7: from here the run cannot be started again.
    started_ = true;
    view.hideStartButtons();
    CreateTargetTree();
    // 8, 9: the copy, the gauge moving before each file.
    view.showProgress(gaugeUnits(tables_.totalSize));
    int64_t copied = 0;
    const std::string cab = disc(names.sourceFolder);
    const auto begun = clock();
    auto shown = begun;
    for (size_t i = 0; i < tables_.files.size(); ++i) {
        const std::string& rel = tables_.files[i];
        const std::string destination = join(target_, rel);
        const int64_t before = copied;
        copied += tables_.sizes[i];
        const auto now = clock();
        auto show = [&] {
            view.setGaugePosition(gaugeUnits(copied));
            view.setFileName("File: " + names.sourceFolder + installkit::kSep + rel);
            shown = now;
        };
        // How long this file takes at the speed of the copy so far (unknown for the first).
        const bool longCopy = before == 0 || double(tables_.sizes[i]) * double((now - begun).count()) >=
                                                 double(before) * double(progressEvery.count());
        // Size over speed is compared as two products, without a division: with 4 MB done in 100
        // ms, a 1 MB file would take 25 ms and is shown at the default of 16 ms. The last file is
        // shown so that the gauge ends at its maximum.
        const bool shownNow = i + 1 == tables_.files.size() || longCopy || now - shown >= progressEvery;
        if (shownNow) {
            show();
            view.processEvents();
        }
        const std::string folder = installkit::parentFolder(destination);
        const std::string name = destination.substr(folder.size() + 1);
        // The size of a kept file is already in copied, so the gauge still reaches its end.
        if (targetHolds(folder, name)) continue;
        try {
            CopyOneFile(join(cab, rel), destination);
            targetGained(folder, name);
        } catch (const InstallError&) {
            // The window stops at the file that failed.
            if (!shownNow) show();
            throw;
        }
    }
    // 10 to 13: the system's part, the program names, the record file, the shortcuts and the key.
    InstallSystemFiles();
    InstallFonts();
    if (files.exists(files.resolve(join(target_, "Tavorin.dat"))))
        renameShipped("Tavorin.dat", names.productName + ".EXE");
    if (files.exists(files.resolve(join(target_, "uninstall.dat")))) {
        renameShipped("uninstall.dat", "Uninstall.EXE");
        writeInstallCfg();
    }
    CreateShortcutsAndKey();
    // 14, 15
    view.showEndScreen(major_ >= 6);
}

} // namespace tavorin::setup
