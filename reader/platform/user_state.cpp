/*
 * Finds the user's state folder and reads, replaces or sets aside small files in it. The folder is
 * passed to each call, and an empty path, which userStateFolder returns when it finds no usable
 * base, makes the other functions give up without touching the disk.
 */
#include "reader/platform/user_state.h"

#include "reader/platform/files.h"
#include "reader/platform/paths.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace tavorin {

namespace {

// State files stay small; a larger one is not the reader's.
constexpr size_t kStateLimit = 16u << 20;

} // namespace

fs::path userStateFolder() {
#ifdef _WIN32
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (!appData || !*appData) return {};
    return fs::path(appData) / L"Tavorin";
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return fs::path(config) / "tavorin";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    return fs::path(home) / ".config" / "tavorin";
#endif
}

std::optional<std::string> readUserState(const fs::path& folder, std::string_view name) {
    if (folder.empty()) return std::nullopt;
    return readRegularFile(folder / pathFromText(name), kStateLimit);
}

bool writeUserState(const fs::path& folder, std::string_view name, std::string_view bytes) {
    if (folder.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // create_directories also returns false when the folder already exists, for instance
        // because another process made it since the check above, so the second look decides.
        if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return false;
        // Reached just after the folder was found missing; one that already existed keeps its
        // mode. A failure here does not stop the write.
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    return replaceWholeFile(folder / pathFromText(name), bytes);
}

std::optional<fs::path> setAsideUserState(const fs::path& folder, std::string_view name,
                                          std::string_view reason) {
    if (folder.empty()) return std::nullopt;
    const fs::path from = folder / pathFromText(name);
    fs::path to = from;
    to += ".damaged";
    std::error_code ec;
    fs::rename(from, to, ec);
    // The reason is a view that need not end in a NUL, hence the explicit length.
    std::fprintf(stderr, "tavorin: the state file %s could not be read (%.*s)%s%s\n", from.string().c_str(),
                 int(reason.size()), reason.data(),
                 ec ? "; it could not be moved aside: " : "; moved aside to ",
                 ec ? ec.message().c_str() : to.string().c_str());
    if (ec) return std::nullopt;
    return to;
}

} // namespace tavorin
