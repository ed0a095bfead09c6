/*
 * Converts between paths and the reader's cp1256 text, and writes both as percent-encoded URL
 * text. UTF-8 is the step in between: cp1256 text is widened to it before it becomes a path or is
 * encoded, and path names are taken as UTF-8 before they are narrowed.
 */
#include "reader/helpers/path_text.h"

#include "reader/helpers/cp1256.h"
#include "reader/platform/paths.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace tavorin {

namespace {

std::string bytesOf(const std::u8string& s) {
    return std::string(s.begin(), s.end());
}

fs::path nameOfText(std::string_view text) {
    return pathFromText(cp1256::toUtf8(text));
}

std::string textOfName(const fs::path& name) {
    return pathText(name);
}

// Gives resolveText both directions of the name conversion; static storage keeps the pointer
// passed to it valid.
constexpr NameSpelling kCodePageSpelling{&nameOfText, &textOfName};

bool plainInUrl(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

void appendEncoded(std::string& out, std::string_view utf8, size_t keepColonAt = std::string_view::npos) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (plainInUrl(c) || (c == ':' && i == keepColonAt)) {
            out += static_cast<char>(c);
        } else {
            // Each byte is written as two hex digits, so a blank, 0x20, becomes %20 and a
            // multi-byte character several such groups.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
}

} // namespace

std::string pathText(const fs::path& path) {
    return cp1256::fromUtf8(bytesOf(path.u8string()));
}

fs::path textPath(std::string_view text) {
    return resolveText(fs::path(), text, &kCodePageSpelling);
}

std::string fileUrl(const fs::path& path) {
    std::string out = "file:";
    if (isSharePath(path)) {
        std::string share = bytesOf(path.u8string());
        std::replace(share.begin(), share.end(), '\\', '/');
        appendEncoded(out, share); // file://server/share/...
        return out;
    }
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    // When no absolute path can be made, the path is encoded as given.
    if (ec) absolute = path;
    const std::string generic = bytesOf(absolute.lexically_normal().generic_u8string());
    if (generic.starts_with("/")) {
        out += "//";
        appendEncoded(out, generic);
    } else {
        out += "///"; // a drive: file:///D:/...
        // Only the drive's colon, at index 1, stays plain; a colon elsewhere becomes %3A.
        const bool drive = generic.size() >= 2 && generic[1] == ':';
        appendEncoded(out, generic, drive ? 1 : std::string_view::npos);
    }
    return out;
}

std::string urlPart(std::string_view text) {
    std::string out;
    // Slashes stay plain, so text holding several path segments keeps them apart.
    appendEncoded(out, cp1256::toUtf8(text));
    return out;
}

std::string readerTextOfSystemText(std::string_view systemText) {
    return cp1256::fromUtf8(utf8OfSystemText(systemText));
}

} // namespace tavorin
