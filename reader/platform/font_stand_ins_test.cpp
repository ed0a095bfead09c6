#include "reader/platform/font_stand_ins.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tavorin {
namespace {

TEST(FontStandIns, FirstInstalledFontOfTheKindStandsForMissingFamilies) {
    auto of = [](std::set<std::string> installed) {
        std::map<std::string, std::string> out;
        for (const FontStandIn& s :
             fontStandIns([&](const std::string& f) { return installed.count(f) > 0; }))
            out[s.family] = s.standIn;
        return out;
    };
    // Nothing to stand in: no entries.
    EXPECT_TRUE(of({}).empty());
    const auto plain = of({"Nazli", "Amiri", "DejaVu Sans"});
    EXPECT_EQ(plain.at("B Lotus"), "Nazli");
    EXPECT_EQ(plain.at("B Nazanin"), "Nazli");
    // Vazirmatn is not in this set, so the interface kind moves on to its second candidate, while
    // the text kind stops at Nazli.
    EXPECT_EQ(plain.at("Tahoma"), "DejaVu Sans");
    // An installed family is never replaced; a later stand-in serves when the first is missing.
    const auto own = of({"B Lotus", "Amiri", "Vazirmatn"});
    EXPECT_EQ(own.count("B Lotus"), 0u);
    EXPECT_EQ(own.at("B Zar"), "Amiri");
    EXPECT_EQ(own.at("Tahoma"), "Vazirmatn");
}

TEST(FontStandIns, ConfigIncludesTheSystemFileAndBindsStrongly) {
    const std::string t = fontConfigText("/etc/a&b/fonts.conf", {{"B Lotus", "Nazli"}});
    EXPECT_NE(t.find("<include ignore_missing=\"yes\">/etc/a&amp;b/fonts.conf</include>"), std::string::npos);
    EXPECT_NE(t.find("<test name=\"family\"><string>B Lotus</string></test><edit name=\"family\" "
                     "mode=\"prepend\" binding=\"strong\"><string>Nazli</string></edit>"),
              std::string::npos);
    EXPECT_LT(t.find("<include"), t.find("<match"));
    // An empty system path must leave out the whole include element, not write an empty one.
    EXPECT_EQ(fontConfigText("", {}).find("<include"), std::string::npos);
}

} // namespace
} // namespace tavorin
