#include "reader/startup/keymode_core.h"

#include <cctype>

namespace tavorin {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// ISIRI 9147, levels 1 and 2. The brackets, parentheses and angle brackets of level 2 are mirrored
// against the US keys, as right-to-left text wants them.
constexpr PersianKey kKeys[] = {
    // Digit row
    {41, '`', '~', U'\u200D', U'\u00F7'}, // zero-width joiner; division sign
    {2, '1', '!', U'\u06F1', U'!'},
    {3, '2', '@', U'\u06F2', U'\u066C'}, // Arabic thousands separator
    {4, '3', '#', U'\u06F3', U'\u066B'}, // Arabic decimal separator
    {5, '4', '$', U'\u06F4', U'\uFDFC'}, // Rial sign
    {6, '5', '%', U'\u06F5', U'\u066A'}, // Arabic percent sign
    {7, '6', '^', U'\u06F6', U'\u00D7'}, // multiplication sign
    {8, '7', '&', U'\u06F7', U'\u060C'}, // Arabic comma
    {9, '8', '*', U'\u06F8', U'*'},
    {10, '9', '(', U'\u06F9', U')'},
    {11, '0', ')', U'\u06F0', U'('},
    {12, '-', '_', U'-', U'\u0640'}, // tatweel
    {13, '=', '+', U'=', U'+'},
    // Upper letter row: letters, and the short vowels and tanween on Shift
    {16, 'q', 'Q', U'\u0636', U'\u0652'}, // dad; sukun
    {17, 'w', 'W', U'\u0635', U'\u064C'}, // sad; dammatan
    {18, 'e', 'E', U'\u062B', U'\u064D'}, // theh; kasratan
    {19, 'r', 'R', U'\u0642', U'\u064B'}, // qaf; fathatan
    {20, 't', 'T', U'\u0641', U'\u064F'}, // feh; damma
    {21, 'y', 'Y', U'\u063A', U'\u0650'}, // ghain; kasra
    {22, 'u', 'U', U'\u0639', U'\u064E'}, // ain; fatha
    {23, 'i', 'I', U'\u0647', U'\u0651'}, // heh; shadda
    {24, 'o', 'O', U'\u062E', U']'},      // khah
    {25, 'p', 'P', U'\u062D', U'['},      // hah
    {26, '[', '{', U'\u062C', U'}'},      // jeem
    {27, ']', '}', U'\u0686', U'{'},      // tcheh
    {43, '\\', '|', U'\\', U'|'},
    // Home row
    {30, 'a', 'A', U'\u0634', U'\u0624'},  // sheen; waw with hamza
    {31, 's', 'S', U'\u0633', U'\u0626'},  // seen; yeh with hamza
    {32, 'd', 'D', U'\u06CC', U'\u064A'},  // Persian yeh; Arabic yeh
    {33, 'f', 'F', U'\u0628', U'\u0625'},  // beh; alef with hamza below
    {34, 'g', 'G', U'\u0644', U'\u0623'},  // lam; alef with hamza above
    {35, 'h', 'H', U'\u0627', U'\u0622'},  // alef; alef with madda
    {36, 'j', 'J', U'\u062A', U'\u0629'},  // teh; teh marbuta
    {37, 'k', 'K', U'\u0646', U'\u00BB'},  // noon; right guillemet
    {38, 'l', 'L', U'\u0645', U'\u00AB'},  // meem; left guillemet
    {39, ';', ':', U'\u06A9', U':'},       // keheh
    {40, '\'', '"', U'\u06AF', U'\u061B'}, // gaf; Arabic semicolon
    // Lower row
    {44, 'z', 'Z', U'\u0638', U'\u0643'}, // zah; Arabic kaf
    {45, 'x', 'X', U'\u0637', U'\u0653'}, // tah; madda above
    {46, 'c', 'C', U'\u0632', U'\u0698'}, // zain; jeh
    {47, 'v', 'V', U'\u0631', U'\u0670'}, // reh; superscript alef
    {48, 'b', 'B', U'\u0630', U'\u200C'}, // thal; zero-width non-joiner
    {49, 'n', 'N', U'\u062F', U'\u0654'}, // dal; hamza above
    {50, 'm', 'M', U'\u067E', U'\u0621'}, // peh; hamza
    {51, ',', '<', U'\u0648', U'>'},      // waw
    {52, '.', '>', U'.', U'<'},
    {53, '/', '?', U'/', U'\u061F'}, // Arabic question mark
    {57, ' ', ' ', U' ', U'\u200C'}, // Shift+Space: zero-width non-joiner
};

} // namespace

bool keymode(KeyboardLayouts& system, const Arg& request) {
    if (!request.isText()) return false;
    const std::string want = upper(request.text());
    const bool persian = want == "FA";
    if (!persian && want != "EN") return true;
    if (upper(system.versionText()).find("WINDOWS 4") != std::string::npos) {
        if (persian)
            system.activateLayout(1025, 8);
        else
            system.activateLayout(1033, 0);
    } else {
        system.loadLayout(persian ? "00000429" : "00000409", 1);
    }
    return true;
}

std::span<const PersianKey> isiri9147Keys() {
    return kKeys;
}

char32_t persianForKey(unsigned scanCode, bool shift) {
    for (const PersianKey& k : kKeys)
        if (k.scanCode == scanCode) return shift ? k.persianShifted : k.persian;
    return 0;
}

namespace {
unsigned bit(LayoutSwitchChord::Key key) {
    return 1u << static_cast<unsigned>(key);
}
} // namespace

void LayoutSwitchChord::press(Key key) {
    if (key == Key::Other) {
        spoilt_ = true;
        return;
    }
    if (held_ == 0) {
        pressed_ = 0;
        spoilt_ = false;
    }
    held_ |= bit(key);
    pressed_ |= bit(key);
}

bool LayoutSwitchChord::release(Key key) {
    if (key == Key::Other) return false;
    held_ &= ~bit(key);
    const bool chord =
        pressed_ == (bit(Key::Shift) | bit(Key::Alt)) || pressed_ == (bit(Key::Shift) | bit(Key::Control));
    if (spoilt_ || !chord) return false;
    spoilt_ = true;
    return true;
}

char32_t persianForUsCharacter(char us) {
    for (const PersianKey& k : kKeys) {
        if (k.us == us) return k.persian;
        if (k.usShifted == us) return k.persianShifted;
    }
    return 0;
}

} // namespace tavorin
