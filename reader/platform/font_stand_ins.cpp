/*
 * Pairs font families that are not installed with installed substitutes and hands the pairs to
 * fontconfig as a generated file. Outside Windows, installFontStandIns loads a private
 * configuration, gives fontStandIns a lookup in it, turns the pairs into XML with fontConfigText,
 * writes that under a random name and points FONTCONFIG_FILE at it. This has to come before the
 * process first uses fontconfig, which reads the variable when it loads its configuration.
 */
#include "reader/platform/font_stand_ins.h"

#include "reader/platform/files.h"
#include "reader/platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>

#ifndef _WIN32
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#endif

namespace tavorin {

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
        // Each character is looked at once, so the ampersand of an inserted entity is not escaped
        // again.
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
        // With only Amiri and DejaVu Sans installed, the first kind takes Amiri because Nazli is
        // missing, and the second takes DejaVu Sans because Vazirmatn is. A kind with no candidate
        // installed adds no entries.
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

#ifdef _WIN32
// Windows has the families themselves.
void installFontStandIns() {}
#else
namespace {

std::string randomDigits(int n) {
    static std::mt19937_64 rng{std::random_device{}()};
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + rng() % 10);
    return s;
}

bool familyInstalled(FcConfig* config, const std::string& family) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Listing returns only fonts that have this family; a match would fall back to some other font
    // and make missing families look installed.
    FcFontSet* set = FcFontList(config, p, os);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return found;
}

} // namespace

void installFontStandIns() {
    // The file must outlive the engine's processes, which read it when they start.
    static struct Holder {
        // Empty until a file has been written; once set, it stops a second installation and tells
        // the destructor, at normal process exit, what to remove.
        std::filesystem::path path;
        ~Holder() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove(path, ec);
        }
    } file;
    if (!file.path.empty()) return;
    // A private configuration answers what is installed, so the process's own is read only once,
    // from the file written here.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    const auto standIns = fontStandIns([&](const std::string& f) { return familyInstalled(config, f); });
    // Asked of the private configuration: asking the process's would load it before the file exists.
    FcChar8* system = FcConfigGetFilename(config, nullptr);
    // A FONTCONFIG_FILE set by the user lives on as the include, since the file name is asked for
    // before setenv replaces the variable.
    const std::string text = fontConfigText(system ? reinterpret_cast<const char*>(system) : "", standIns);
    FcStrFree(system);
    FcConfigDestroy(config);
    if (standIns.empty()) return;
    for (int i = 0; i < 100; ++i) {
        const std::filesystem::path p = tempDirectory() / ("tavorin-fonts-" + randomDigits(10) + ".conf");
        const CreateResult r = createNewFile(p, text);
        // A taken name leads to another try, up to 100 in all. A failed write ends the loop with
        // the environment untouched, so fontconfig loads as usual.
        if (r == CreateResult::Exists) continue;
        if (r == CreateResult::Created) {
            file.path = p;
            setenv("FONTCONFIG_FILE", p.c_str(), 1);
        }
        return;
    }
}
#endif

} // namespace tavorin
