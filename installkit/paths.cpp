/*
 * Cuts path strings without looking at the disk, so the paths need not exist. Both functions find
 * the last separator through lastSeparator, which accepts '\' and '/' on Windows and only '/'
 * elsewhere.
 */
#include "installkit/platform.h"

namespace tavorin::installkit {

namespace {
size_t lastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("\\/");
#else
    return path.find_last_of('/');
#endif
}
} // namespace

std::string parentFolder(const std::string& path) {
    const size_t sep = lastSeparator(path);
    // A bare file name has no parent to give, so the result is empty.
    if (sep == std::string::npos) return {};
    // The root keeps its separator: "/" and "C:\" are folders, "" and "C:" are not.
    if (sep == 0 || (sep == 2 && path[1] == ':')) return path.substr(0, sep + 1);
    return path.substr(0, sep);
}

std::string withExtension(const std::string& path, std::string_view extension) {
    const size_t dot = path.find_last_of('.');
    const size_t sep = lastSeparator(path);
    // A dot before the last separator belongs to a folder: "/a.b/c" with ".sh" becomes
    // "/a.b/c.sh", not "/a.sh".
    const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return (hasExt ? path.substr(0, dot) : path) + std::string(extension);
}

} // namespace tavorin::installkit
