#include "reader/library/reading_view.h"

#include "reader/helpers/error.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tavorin {

namespace fs = std::filesystem;

namespace {
constexpr int kNameAttempts = 100;
}

std::string htmlHeader(const PathResolver& paths) {
    const std::string css = paths.resolve("html\\main.css").string();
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
    t.reserve(header.size() + body.size() + 16);
    t += header;
    t += body;
    t += "\r</body></html>";
    return t;
}

fs::path writeStartPage(std::string_view header, const fs::path& tempDir) {
    const fs::path p = tempDir / "main.html";
    if (!replaceWholeFile(p, pageText(header, "")))
        throw ReaderError(errc::IoFailed, "cannot write the start page " + p.string());
    return p;
}

std::string drawPageName(const fs::path& tempDir) {
    std::string dir = tempDir.string();
    return dir + kPathSeparator + R_RAND(10) + ".htm";
}

void erasePageFile(const std::string& name) {
    if (name.empty()) return;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(name, ec)) || fs::is_symlink(fs::symlink_status(name, ec)))
        fs::remove(name, ec);
}

void writeTempPage(std::string& name, std::string_view text, const fs::path& tempDir) {
    erasePageFile(name);
    for (int i = 0; i < kNameAttempts; ++i) {
        name = drawPageName(tempDir);
        switch (createNewFile(name, text)) {
        case CreateResult::Created:
            return;
        case CreateResult::Exists:
            continue;
        case CreateResult::Failed:
            throw ReaderError(errc::IoFailed, "cannot write the page " + name);
        }
    }
    throw ReaderError(errc::IoFailed, "no free page name in " + tempDir.string());
}

std::string zoomValue(std::string_view current, Zoom label) {
    const double v = val(current);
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
    return std::string(alltrim(sp4(sp2(text))));
}

std::optional<TreeFont> treeFont(const std::vector<std::string>& printer) {
    if (printer.empty() || printer[0].empty()) return std::nullopt;
    const std::string& slot = printer[0];
    const size_t comma = slot.find(',');
    if (comma == std::string::npos) return std::nullopt;
    return TreeFont{slot.substr(0, comma), static_cast<int>(val(slot.substr(comma + 1, 2)))};
}

std::string enlargedPageText(std::string_view header, std::string_view bodyOuterHtml) {
    return pageText(header, bodyOuterHtml);
}

std::string helpAddress(SharedState& state, std::string_view baseDirText) {
    if (state.help_n.empty()) {
        std::string p(baseDirText);
        if (p.empty() || (p.back() != '\\' && p.back() != '/')) p += '\\';
        state.help_n = p + "help\\index.htm";
    }
    std::string a = state.help_n;
    std::replace(a.begin(), a.end(), '\\', '/');
    return a;
}

void helpClose(SharedState& state, const fs::path& tempDir) {
    if (!state.BackForwardHelp.empty()) {
        const std::string temp(alltrim(tempDir.string()));
        if (state.help_n.compare(0, temp.size(), temp) == 0) erasePageFile(state.help_n);
    }
    state.BackForwardHelp.clear();
    state.help_n.clear();
}

namespace {

struct FontKind {
    std::vector<const char*> families;
    std::vector<const char*> standIns; // best first
};

// Text faces of the Persian Windows fonts read as naskh; the interface faces as a plain sans.
const FontKind kFontKinds[] = {
    {{"B Lotus", "B Nazanin", "B Zar", "B Mitra", "B Badr", "B Yagut", "B Roya", "Traditional Arabic"},
     {"Nazli", "Amiri", "Vazirmatn", "DejaVu Sans"}},
    {{"Tahoma", "B Yekan", "B Koodak"}, {"Vazirmatn", "DejaVu Sans"}},
};

std::string xmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        const char* entity = c == '&'   ? "&amp;"
                             : c == '<' ? "&lt;"
                             : c == '>' ? "&gt;"
                             : c == '"' ? "&quot;"
                                        : nullptr;
        entity ? out += entity : out += c;
    }
    return out;
}

} // namespace

std::vector<FontStandIn> fontStandIns(const std::function<bool(const std::string&)>& installed) {
    std::vector<FontStandIn> out;
    for (const FontKind& kind : kFontKinds) {
        const auto standIn = std::find_if(kind.standIns.begin(), kind.standIns.end(),
                                          [&](const char* f) { return installed(f); });
        if (standIn == kind.standIns.end()) continue;
        for (const char* family : kind.families)
            if (!installed(family)) out.push_back({family, *standIn});
    }
    return out;
}

std::string fontConfigText(const std::string& systemFile, const std::vector<FontStandIn>& standIns) {
    std::string t = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                    "<fontconfig>\n";
    if (!systemFile.empty())
        t += "  <include ignore_missing=\"yes\">" + xmlEscaped(systemFile) + "</include>\n";
    for (const FontStandIn& s : standIns)
        t += "  <match target=\"pattern\"><test name=\"family\"><string>" + xmlEscaped(s.family) +
             "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>" +
             xmlEscaped(s.standIn) + "</string></edit></match>\n";
    t += "</fontconfig>\n";
    return t;
}

} // namespace tavorin
