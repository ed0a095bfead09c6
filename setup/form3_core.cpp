#include "setup/form3_core.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavorin::setup {

using installkit::InstallError;
using installkit::systemErrorText;

int64_t gaugeUnits(int64_t bytes) {
    int64_t q = bytes / 1000;
    const int64_t r = bytes % 1000;
    if (r > 500 || (r == 500 && q % 2 != 0)) ++q;
    return q;
}

Installer::Installer(installkit::Platform& platform, std::string startDirectory)
    : platform_(platform), start_(std::move(startDirectory)) {}

std::string Installer::defaultPath() const {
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
    std::error_code ec;
    if (!fs::is_directory(target_, ec)) fs::create_directories(target_, ec);
    if (!fs::is_directory(target_, ec)) throw FatalError{kNoTargetMessage, FatalError::Icon::Warning};
    for (const std::string& d : tables_.directories)
        fs::create_directories(join(target_, d), ec); // failures show when a file is copied into it
}

void Installer::CopyOneFile(const std::string& source, const std::string& destination) {
    auto fail = [&](const std::string& what, int err) {
        throw InstallError("Cannot " + what + " \"" + (what == "read" ? source : destination) +
                           "\": " + systemErrorText(err));
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail("read", errno);
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        fail("create", err);
    }
    // A stream copy inside the kernel where the system offers one, else through a buffer.
    int err = 0;
    bool kernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel = false;
                buffer.resize(size_t(1) << 20);
                continue;
            }
        } else {
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    n = -1;
                    break;
                }
                done += w;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        // A half-copied file must not stay: a later run keeps existing files and would never mend it.
        ::unlink(destination.c_str());
        throw InstallError("Cannot copy \"" + source + "\" to \"" + destination +
                           "\": " + systemErrorText(err));
    }
}

void Installer::renameShipped(const std::string& shipped, const std::string& installed) {
    const std::string from = platform_.files->resolve(join(target_, shipped));
    const std::string old = platform_.files->resolve(join(target_, installed));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(old, ec)) && ::unlink(old.c_str()) != 0)
        throw InstallError("Cannot delete \"" + old + "\": " + systemErrorText(errno));
    const std::string to = join(target_, installed);
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw InstallError("Cannot rename \"" + from + "\": " + systemErrorText(errno));
    platform_.files->makeExecutable(to);
}

void Installer::run(const std::string& target, EngineView& view) {
    if (started_) return;
    // 1: the system's version, and the window repaints once before the scan.
    major_ = platform_.folders->platformMajorVersion();
    view.processEvents();
    // 2, 3: the disc's CAB folder, scanned from the start directory.
    std::error_code ec;
    if (!fs::is_directory(disc(names.sourceFolder), ec)) throw FatalError{kNoCabMessage};
    tables_ = {};
    ScanSource("");
    // 4, 5: the target and its free space.
    target_ = target;
    int64_t free = platform_.volumes->freeSpace(target_);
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
    for (size_t i = 0; i < tables_.files.size(); ++i) {
        const std::string& rel = tables_.files[i];
        const std::string destination = join(target_, rel);
        copied += tables_.sizes[i];
        view.setGaugePosition(gaugeUnits(copied));
        view.setFileName("File: " + names.sourceFolder + installkit::kSep + rel);
        view.processEvents();
        if (fs::exists(fs::symlink_status(platform_.files->resolve(destination), ec))) continue;
        CopyOneFile(join(cab, rel), destination);
    }
    // 10 to 13: the system's part, the program names, the record file, the shortcuts and the key.
    InstallSystemFiles();
    InstallFonts();
    if (fs::exists(platform_.files->resolve(join(target_, "Tavorin.dat")), ec))
        renameShipped("Tavorin.dat", names.productName + ".EXE");
    if (fs::exists(platform_.files->resolve(join(target_, "uninstall.dat")), ec)) {
        renameShipped("uninstall.dat", "Uninstall.EXE");
        writeInstallCfg();
    }
    CreateShortcutsAndKey();
    // 14, 15
    view.showEndScreen(major_ >= 6);
}

} // namespace tavorin::setup
