/*
 * Builds the reading view's pages as text, writes them to the temporary folder and works out the
 * zoom value, find term and tree font. Page texts are joined in pageText, which adds the common
 * ending. The start page keeps one fixed name and is replaced, while writeTempPage moves to a new
 * random name on each call; the caller's string carries that name to the next call, which erases
 * the old file.
 */
#include "reader/library/reading_view.h"

#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/files.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tavorin {

namespace fs = std::filesystem;

namespace {
// Bounds the redraws in writeTempPage, so that a run of taken names ends in an error, not an
// endless loop.
constexpr int kNameAttempts = 100;
}

std::string htmlHeader(const PathResolver& paths) {
    const std::string css = fileUrl(paths.resolve("html\\main.css"));
    std::string h;
    h += "<html dir=rtl>\r\n";
    h += "<head>\r\n";
    h += "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1256\">\r\n";
    h += "<LINK REL=\"StyleSheet\" HREF=\"" + css + "\" type=\"text/css\">\r\n";
    h += "</head>\r\n";
    h += "<body onContextMenu=\"return false\" id=\"maintext\">\r\n";
    return h;
}

std::string pageText(std::string_view header, std::string_view body) {
    std::string t;
    t.reserve(header.size() + body.size() + kPageEnd.size());
    t += header;
    t += body;
    t += kPageEnd;
    return t;
}

fs::path writeStartPage(std::string_view header, const fs::path& tempDir) {
    const fs::path p = tempDir / "main.html";
    if (!replaceWholeFile(p, pageText(header, "")))
        throw ReaderError(errc::IoFailed, "cannot write the start page " + p.string());
    return p;
}

std::string drawPageName(const fs::path& tempDir) {
    return pathText(tempDir) + kPathSeparator + R_RAND(10) + ".htm";
}

void writeTempPage(std::string& name, std::string_view text, const fs::path& tempDir) {
    // Must come before the loop: name is overwritten there, and with it the only record of the old
    // file.
    eraseFile(textPath(name));
    for (int i = 0; i < kNameAttempts; ++i) {
        name = drawPageName(tempDir);
        switch (createNewFile(textPath(name), text)) {
        case CreateResult::Created:
            return;
        case CreateResult::Exists:
            continue;
        case CreateResult::Failed:
            throw ReaderError(errc::IoFailed, "cannot write the page " + textPath(name).string());
        }
    }
    throw ReaderError(errc::IoFailed, "no free page name in " + tempDir.string());
}

std::string zoomValue(std::string_view current, Zoom label) {
    const double v = val(current);
    // A double outside the range of long long must not be cast, so the value is bounded first;
    // infinities and NaN count as 100.
    long long z = std::isfinite(v) ? static_cast<long long>(std::clamp(v, -1e9, 1e9)) : 100;
    switch (label) {
    case Zoom::Out:
        z += 10;
        break;
    case Zoom::Normal:
        z = 100;
        break;
    case Zoom::In:
        z -= 10;
        break;
    }
    return std::to_string(std::clamp<long long>(z, kZoomMin, kZoomMax));
}

std::string findTerm(std::string_view text) {
    // Trimming comes last because folding can itself produce blanks at the ends.
    return std::string(alltrim(sp4(sp2(text))));
}

std::optional<TreeFont> treeFont(const std::vector<std::string>& printer) {
    if (printer.empty() || printer[0].empty()) return std::nullopt;
    const std::string& slot = printer[0];
    const size_t comma = slot.find(',');
    if (comma == std::string::npos) return std::nullopt;
    // With "Tahoma,8,N" the two characters are "8,", which val reads as 8.
    return TreeFont{slot.substr(0, comma), static_cast<int>(val(slot.substr(comma + 1, 2)))};
}

std::string enlargedPageText(std::string_view header, std::string_view bodyOuterHtml) {
    return pageText(header, bodyOuterHtml);
}

} // namespace tavorin
