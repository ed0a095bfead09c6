// The reader's Persian layout against the desktop's own layouts, as xkb (xkb-data) defines them.

#include "reader/startup/keymode_core.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

using namespace tavorin;

namespace {

struct Keymap {
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                 &xkb_context_unref};
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap{nullptr, &xkb_keymap_unref};

    explicit Keymap(const char* layout) {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    // The character at a key position (the Linux input code; xkb numbers keys 8 higher) and level.
    char32_t at(unsigned scanCode, unsigned level) const {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap.get(), scanCode + 8, 0, level, &syms) < 1) return 0;
        return xkb_keysym_to_utf32(syms[0]);
    }
};

} // namespace

TEST(Isiri9147, AgreesWithTheDesktopsPersianLayoutKeyForKey) {
    const Keymap us("us"), ir("ir");
    ASSERT_TRUE(us.keymap && ir.keymap) << "xkb-data is missing";
    for (const PersianKey& k : isiri9147Keys()) {
        // The positions are where the US layout has the characters the table names.
        EXPECT_EQ(us.at(k.scanCode, 0), char32_t(k.us)) << k.scanCode;
        const char32_t shifted = us.at(k.scanCode, 1); // a key of one level types the same with Shift
        EXPECT_EQ(shifted ? shifted : us.at(k.scanCode, 0), char32_t(k.usShifted)) << k.scanCode;
        EXPECT_EQ(ir.at(k.scanCode, 0), k.persian) << k.us;
        EXPECT_EQ(ir.at(k.scanCode, 1), k.persianShifted) << k.us;
    }
}

TEST(Isiri9147, AnAzertyKeyboardStillTypesPersianByPosition) {
    // The key that types 'a' on AZERTY stands where US has 'q': it gives dad, not sheen.
    const Keymap fr("fr");
    ASSERT_TRUE(fr.keymap);
    EXPECT_EQ(fr.at(16, 0), U'a');
    EXPECT_EQ(persianForKey(16, false), U'ض');
    EXPECT_EQ(fr.at(30, 0), U'q');
    EXPECT_EQ(persianForKey(30, false), U'ش');
    EXPECT_EQ(persianForKey(39, false), U'ک'); // 'm' on AZERTY
    EXPECT_EQ(persianForKey(50, true), U'ء');
    EXPECT_EQ(persianForKey(1, false), 0u); // Escape is off the main block
}
