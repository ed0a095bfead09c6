/*
 * Checks the keymode request, the ISIRI 9147 table and the layout-switch chord without a window.
 * Requests go to a fake that records which layout call was made; the table is checked by lookup
 * and as a whole; the chord is fed scripted presses and releases. The Windows-only test at the end
 * uses the system's real layouts instead.
 */
#include "reader/startup/keymode_core.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tavorin;

namespace {

// Keeps the two kinds of call in separate lists, so a test can show that one path was taken and
// the other left alone. The default version does not contain "WINDOWS 4", which selects loading by
// identifier.
struct FakeLayouts : KeyboardLayouts {
    std::string version = "Windows 10.0";
    std::vector<std::pair<unsigned, unsigned>> activated;
    std::vector<std::pair<std::string, unsigned>> loaded;
    std::string versionText() const override { return version; }
    void activateLayout(unsigned number, unsigned flags) override { activated.emplace_back(number, flags); }
    void loadLayout(std::string_view id, unsigned flags) override {
        loaded.emplace_back(std::string(id), flags);
    }
};

} // namespace

TEST(Keymode, LaterSystemsLoadByIdentifier) {
    FakeLayouts k;
    EXPECT_TRUE(keymode(k, "FA"));
    // Asking for Persian again loads it again: keymode does not remember which layout it last
    // chose.
    EXPECT_TRUE(keymode(k, "fa"));
    EXPECT_TRUE(keymode(k, "En"));
    EXPECT_EQ(k.loaded, (std::vector<std::pair<std::string, unsigned>>{
                            {"00000429", 1}, {"00000429", 1}, {"00000409", 1}}));
    EXPECT_TRUE(k.activated.empty());
}

TEST(Keymode, WindowsFourActivatesByNumber) {
    FakeLayouts k;
    k.version = "Windows 4.10";
    EXPECT_TRUE(keymode(k, "FA"));
    EXPECT_TRUE(keymode(k, "EN"));
    EXPECT_EQ(k.activated, (std::vector<std::pair<unsigned, unsigned>>{{1025, 8}, {1033, 0}}));
    EXPECT_TRUE(k.loaded.empty());
    // The version is upper-cased and then searched, so lower case and trailing text still select
    // activation by number.
    k.version = "windows 4.00 (nt)";
    EXPECT_TRUE(keymode(k, "fa"));
    EXPECT_EQ(k.activated.size(), 3u);
}

TEST(Keymode, OtherTextsChangeNothingOtherKindsAreRefused) {
    FakeLayouts k;
    EXPECT_TRUE(keymode(k, "Farsi"));
    EXPECT_TRUE(keymode(k, ""));
    // The whole text is compared without trimming, so a leading space makes it another text, which
    // still returns true.
    EXPECT_TRUE(keymode(k, " FA"));
    // 1025 is the number keymode itself passes for Persian, yet as an argument it is refused,
    // because only texts are accepted.
    EXPECT_FALSE(keymode(k, 1025));
    EXPECT_FALSE(keymode(k, Arg()));
    EXPECT_FALSE(keymode(k, true));
    EXPECT_TRUE(k.loaded.empty());
    EXPECT_TRUE(k.activated.empty());
}

TEST(Isiri9147, LettersAndSymbols) {
    struct Case {
        char us;
        char32_t persian;
    };
    // Both levels are covered, including look-alikes: d gives Persian yeh (U+06CC) and D Arabic
    // yeh (U+064A). The zero-width characters are written as escapes because they would be
    // invisible here.
    const Case cases[] = {
        {'q', U'ض'},      {'h', U'ا'}, {'d', U'ی'}, {'D', U'ي'}, {';', U'ک'}, {'\'', U'گ'},
        {'m', U'پ'},      {']', U'چ'}, {'C', U'ژ'}, {',', U'و'}, {'H', U'آ'}, {'Z', U'ك'},
        {'B', U'\u200C'}, {'?', U'؟'}, {'1', U'۱'}, {'0', U'۰'}, {'(', U')'}, {')', U'('},
        {'K', U'»'},      {'L', U'«'}, {'"', U'؛'}, {'M', U'ء'}, {'&', U'،'}, {'$', U'\uFDFC'},
        {'`', U'\u200D'}, {'.', U'.'}, {'<', U'>'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(persianForUsCharacter(c.us), c.persian) << c.us;
    EXPECT_EQ(persianForUsCharacter('\t'), 0u);
}

TEST(Isiri9147, EveryUsCharacterOnceAndTheLettersComplete) {
    std::set<char> seen;
    std::set<char32_t> produced;
    for (const PersianKey& k : isiri9147Keys()) {
        // The space bar has the same US character on both levels, so its second insert would fail.
        if (k.us != ' ') {
            // persianForUsCharacter returns the first match, so a repeated US character would make
            // the later entry unreachable.
            EXPECT_TRUE(seen.insert(k.us).second) << k.us;
            EXPECT_TRUE(seen.insert(k.usShifted).second) << k.usShifted;
        }
        produced.insert(k.persian);
        produced.insert(k.persianShifted);
    }
    // 47 keys with two characters each make 94.
    EXPECT_EQ(seen.size(), 94u); // every printable US character but the space
    // The letters of the Persian alphabet are all on the unshifted level, but zhe (Shift+C).
    for (char32_t letter : std::u32string(U"ابپتثجچحخدذرزسشصضطظعغفقکگلمنوهی")) {
        bool unshifted = false;
        for (const PersianKey& k : isiri9147Keys())
            unshifted |= k.persian == letter;
        // Cast to a number because C++20 does not allow a char32_t to be written to a char stream.
        EXPECT_TRUE(unshifted) << static_cast<unsigned>(letter);
    }
    EXPECT_TRUE(produced.count(U'ژ'));
}

TEST(LayoutSwitchChord, AltShiftOrCtrlShiftPressedAndReleasedAlone) {
    using K = LayoutSwitchChord::Key;
    struct Step {
        bool press;
        K key;
    };
    auto P = [](K k) { return Step{true, k}; };
    auto R = [](K k) { return Step{false, k}; };
    // `switches` is the number of releases that return true. In "alt then shift" the release of
    // Shift finds exactly Alt and Shift pressed and returns true; it also marks the chord spoilt,
    // so the release of Alt returns false and the total is 1. With three modifiers the pressed set
    // equals neither pair, which gives 0. In "after typing" the letter spoils the chord, but the
    // next modifier pressed with none held clears that.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int switches;
    } cases[] = {
        {"alt then shift", {P(K::Alt), P(K::Shift), R(K::Shift), R(K::Alt)}, 1},
        {"shift then alt, alt let go first", {P(K::Shift), P(K::Alt), R(K::Alt), R(K::Shift)}, 1},
        {"ctrl and shift", {P(K::Control), P(K::Shift), R(K::Control), R(K::Shift)}, 1},
        {"twice",
         {P(K::Alt), P(K::Shift), R(K::Shift), R(K::Alt), P(K::Shift), P(K::Alt), R(K::Alt), R(K::Shift)},
         2},
        {"shift alone", {P(K::Shift), R(K::Shift)}, 0},
        {"a shortcut: ctrl+shift+t",
         {P(K::Control), P(K::Shift), P(K::Other), R(K::Other), R(K::Shift), R(K::Control)},
         0},
        {"three modifiers",
         {P(K::Control), P(K::Alt), P(K::Shift), R(K::Shift), R(K::Alt), R(K::Control)},
         0},
        {"a capital letter, then alt",
         {P(K::Shift), P(K::Other), R(K::Other), P(K::Alt), R(K::Alt), R(K::Shift)},
         0},
        {"after typing", {P(K::Other), R(K::Other), P(K::Alt), P(K::Shift), R(K::Shift), R(K::Alt)}, 1},
        // The window sees a key again when it passes from a control to its window.
        {"seen twice",
         {P(K::Alt), P(K::Alt), P(K::Shift), P(K::Shift), R(K::Shift), R(K::Shift), R(K::Alt)},
         1},
    };
    for (const Case& c : cases) {
        // A new detector for each case, so held or spoilt state does not leak into the next one.
        LayoutSwitchChord chord;
        int switches = 0;
        for (const Step& s : c.steps) {
            if (s.press)
                chord.press(s.key);
            else
                switches += chord.release(s.key);
        }
        EXPECT_EQ(switches, c.switches) << c.name;
    }
}

#ifdef _WIN32
#include <windows.h>

// Switches the real keyboard layout of the running thread and leaves it on English.
TEST(Keymode, TheSystemLoadsPersianAndEnglish) {
    KeyboardLayouts& system = systemKeyboardLayouts();
    // The low byte holds the major version and the next byte the minor one.
    const DWORD v = GetVersion();
    EXPECT_EQ(system.versionText(),
              "Windows " + std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF));
    ASSERT_TRUE(keymode(system, "fa"));
    // The low word of the layout handle is the language identifier, 0x0429 for the loaded
    // "00000429".
    EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), 0x0429);
    ASSERT_TRUE(keymode(system, "EN"));
    EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), 0x0409);
}
#endif
