/*
 * Turns path texts with either separator and any ASCII letter case into file system paths, and
 * picks the folders for temporary files. On Linux PathResolver::resolve hands its fixed base to
 * resolveText, which splits the text and walks it down, asking findIgnoringCase for each component
 * until one is missing; on Windows it joins the text to the base as written. createDirectories and
 * find both build on resolve. The temporary folder is chosen separately, by ownership and mode
 * checks, and remembered for the process.
 */
#include "reader/platform/paths.h"

#include "reader/platform/error.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#ifdef _WIN32
#include "reader/platform/windows/wide_text.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tavorin {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Empty components vanish, so leading, doubled and trailing separators leave no trace:
// "\data\\LibList" gives "data" and "LibList". Whether the text was absolute must therefore be
// read from the text itself.
std::vector<std::string> splitComponents(std::string_view p) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (isSeparator(c)) {
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

// On the path's own characters: a text round trip would garble names outside ASCII on Windows.
fs::path withoutTrailingSeparator(fs::path p) {
    fs::path::string_type s = p.native();
    // A lone "/" and a drive root such as "D:\" keep their separator, since "D:" alone would mean
    // the drive's current folder. "/tmp//" becomes "/tmp".
    while (s.size() > 1 && (s.back() == '\\' || s.back() == '/') && !(s.size() == 3 && s[1] == ':'))
        s.pop_back();
    return fs::path(std::move(s));
}

// Independent of the locale; bytes outside A to Z pass unchanged, so letters beyond ASCII match
// only when their bytes are equal.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

} // namespace

std::string utf8OfSystemText(std::string_view text) {
#ifdef _WIN32
    return utf8FromWide(wideFromSystemText(text));
#else
    return std::string(text);
#endif
}

fs::path pathFromText(std::string_view text) {
#ifdef _WIN32
    return fs::path(wideFromSystemText(text));
#else
    return fs::path(std::string(text));
#endif
}

std::optional<fs::path> findIgnoringCase(const fs::path& dir, std::string_view name, EntryKind kind,
                                         const NameSpelling* spelling) {
    std::error_code ec;
    // An empty dir is listed as ".", but results are built from dir itself, so they stay relative
    // without a "./" prefix.
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    const fs::path given = spelling ? spelling->name(name) : pathFromText(name);
    const fs::path exact = folder / given;
    // For Any the link itself is examined, not its target, so a dangling link still counts as an
    // existing entry.
    if (kind == EntryKind::RegularFile
            ? fs::is_regular_file(exact, ec)
            : fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec)
        return dir / given;
    std::optional<fs::path> best;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path().filename();
        if (!equalsIgnoringCase(spelling ? spelling->text(entry) : entry.string(), name)) continue;
        if (kind == EntryKind::RegularFile && !it->is_regular_file(ec)) continue;
        // Keeps the smallest name seen so far: with "Help" and "HELP" on disk, "hElP" yields
        // "HELP" because 'E' sorts before 'e'.
        if (!best || entry < best->filename()) best = dir / entry;
    }
    return best;
}

fs::path resolveText(const fs::path& dir, std::string_view text, const NameSpelling* spelling) {
    auto named = [spelling](const std::string& t) { return spelling ? spelling->name(t) : pathFromText(t); };
    std::vector<std::string> parts = splitComponents(text);
    auto part = parts.begin();
    fs::path cur = dir;
#ifdef _WIN32
    // Only a component of exactly two characters counts as a drive: "C:\Books" starts at "C:\" and
    // continues with "Books".
    if (!parts.empty() && parts.front().size() == 2 && parts.front()[1] == ':') {
        cur = fs::path(parts.front() + "\\"); // a drive
        ++part;
    } else if (text.size() > 1 && isSeparator(text[0]) && isSeparator(text[1]) && parts.size() >= 2) {
        cur = fs::path("\\\\"); // a share: \\server\share\ is its root
        cur += named(parts[0]);
        cur += fs::path("\\");
        cur += named(parts[1]);
        cur += fs::path("\\");
        part += 2;
    } else if (!text.empty() && isSeparator(text.front())) {
        cur = fs::path("\\");
    }
#else
    // A text of separators alone has no components, so the loop is skipped and the root is
    // returned.
    if (!text.empty() && isSeparator(text.front())) cur = fs::path("/");
#endif
    bool matching = true; // false once a component is missing: nothing below it can exist
    for (; part != parts.end(); ++part) {
        if (*part == ".") continue;
        if (*part == "..") {
            // Kept in the path rather than cancelled against the component before it, which could
            // be a link leading elsewhere.
            cur /= *part;
            continue;
        }
        if (matching) {
            if (auto found = findIgnoringCase(cur, *part, EntryKind::Any, spelling)) {
                cur = *found;
                continue;
            }
            // From here on the disc is no longer asked: with "font" present, "FONT\New\a.txt"
            // becomes "font/New/a.txt".
            matching = false;
        }
        cur /= named(*part);
    }
    return cur;
}

bool isSharePath(const fs::path& path) {
#ifdef _WIN32
    const auto& s = path.native();
    return s.size() > 2 && (s[0] == L'\\' || s[0] == L'/') && (s[1] == L'\\' || s[1] == L'/');
#else
    (void)path;
    return false;
#endif
}

PathResolver::PathResolver(fs::path baseDir) {
    // A share must leave before absolute() and lexically_normal(), which would lose its server and
    // share.
    if (isSharePath(baseDir)) {
        base_ = withoutTrailingSeparator(std::move(baseDir));
        return;
    }
    std::error_code ec;
    // Made absolute once, so a later change of the working directory does not move the base. If
    // that fails, the given path is normalized as it is.
    fs::path abs = fs::absolute(baseDir, ec);
    base_ = withoutTrailingSeparator((ec ? baseDir : abs).lexically_normal());
}

#ifdef _WIN32

// Windows file names are case-insensitive already: the path is taken as written.
fs::path PathResolver::resolve(std::string_view readerPath) const {
    fs::path p = pathFromText(readerPath);
    p.make_preferred();
    // A path with any root, even "\x" without a drive, is not placed below the base.
    if (p.is_absolute() || p.has_root_path()) return p;
    return base_ / p;
}

#else

fs::path PathResolver::resolve(std::string_view readerPath) const {
    return resolveText(base_, readerPath);
}

#endif

fs::path PathResolver::createDirectories(std::string_view readerPath) const {
    const fs::path p = resolve(readerPath);
    std::error_code ec;
    fs::create_directories(p, ec);
    // Asking for a directory afterwards confirms that the path can be used as a folder before it
    // is returned.
    if (ec || !fs::is_directory(p, ec))
        throw ReaderError(errc::IoFailed, "cannot create folder " + p.string() + ": " + ec.message());
    return p;
}

std::optional<fs::path> PathResolver::find(std::string_view name) const {
    std::error_code ec;
    auto existing = [&](const fs::path& p) -> std::optional<fs::path> {
        if (fs::is_regular_file(p, ec)) return p;
        return std::nullopt;
    };
    // The base comes first, so a file there hides one of the same name in the search folders.
    if (auto hit = existing(resolve(name))) return hit;
    for (char c : name)
        if (isSeparator(c)) return std::nullopt; // a name with a folder is not searched for
    // Folders are tried in the order set, and each joined text goes through resolve, so folder and
    // file name follow the same case rules.
    for (const std::string& folder : search_) {
        std::string rel = folder;
        rel += '/';
        rel += name;
        if (auto hit = existing(resolve(rel))) return hit;
    }
    return std::nullopt;
}

std::string PathResolver::baseDirText() const {
    fs::path p = base_;
    p.make_preferred();
    return withoutTrailingSeparator(p).string();
}

fs::path systemTempDirectory() {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    // The lookup fails, for instance, when the environment names a folder that does not exist; a
    // fixed path then stands in.
    if (ec || t.empty()) {
#ifdef _WIN32
        t = fs::path("C:\\Windows\\Temp");
#else
        t = fs::path("/tmp");
#endif
    }
    return withoutTrailingSeparator(t);
}

#ifdef _WIN32

fs::path tempDirectory() {
    return systemTempDirectory();
}

#else

namespace {

// A folder (not a link) of this user that nobody else may enter.
bool isOwnFolder(const fs::path& p) {
    struct stat st {};
    // lstat does not follow a link, so a link to a suitable folder is refused. Any group or other
    // permission bit fails the mask: 0750 & 077 leaves 050.
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::optional<fs::path> ownFolderIn(const fs::path& parent, const std::string& name) {
    const fs::path p = parent / name;
    // A failed mkdir is not an error here, as the folder may remain from an earlier run;
    // isOwnFolder decides. The mode is set only on a folder just created, never on one found.
    if (::mkdir(p.c_str(), 0700) == 0) ::chmod(p.c_str(), 0700); // whatever the umask left
    if (isOwnFolder(p)) return p;
    return std::nullopt;
}

} // namespace

std::optional<fs::path> ownTempFolder(const fs::path& systemTemp, const fs::path& runtimeDir) {
    if (!runtimeDir.empty() && runtimeDir.is_absolute() && isOwnFolder(runtimeDir))
        if (auto f = ownFolderIn(runtimeDir, "tavorin")) return f;
    if (auto f = ownFolderIn(systemTemp, "tavorin-" + std::to_string(::geteuid()))) return f;
    // The name is taken by someone else: a folder of a fresh name, made by us alone.
    std::string tmpl = (systemTemp / ("tavorin-" + std::to_string(::geteuid()) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in tmpl, so tmpl names the new folder
    // afterwards.
    if (::mkdtemp(tmpl.data()) && isOwnFolder(tmpl)) return fs::path(tmpl);
    return std::nullopt;
}

fs::path tempDirectory() {
    static std::mutex mu;
    // Remembered because the fallback name differs on every creation: choosing anew at each call
    // could scatter files over several folders. The mutex keeps concurrent first calls from
    // choosing twice.
    static std::optional<fs::path> chosen;
    std::lock_guard lk(mu);
    // Checked at every use: a folder removed meanwhile (a cleaner of the temporary folder) is made again.
    if (!chosen || !isOwnFolder(*chosen)) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        chosen = ownTempFolder(systemTempDirectory(), runtime ? fs::path(runtime) : fs::path());
    }
    // Without any folder of our own the reader's writes there fail as they would in a full folder.
    return chosen ? withoutTrailingSeparator(*chosen) : systemTempDirectory();
}

#endif

} // namespace tavorin
