/*
 * Checks what the message box decides before any window exists: how the type number is taken
 * apart, how missing or wrong arguments are replaced, how the text becomes lines and where the
 * parts go. Arguments enter as cp1256 through cp(), pass through prepareMsgBox, and come back
 * through u() to be compared with the UTF-8 literals. The layout test hands such boxes to
 * layoutMsgBox with fixed character sizes, so the expected pixels do not depend on installed
 * fonts.
 */
#include "reader/helpers/msgbox_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/lines.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

using namespace tavorin;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

namespace {

std::string u(std::string_view cp) {
    return cp1256::toUtf8(cp);
}
std::string cp(std::string_view utf8) {
    return cp1256::fromUtf8(utf8);
}

// Every character 7 pixels wide in the text font, 9 in the caption font; lines 14 high.
struct FixedMetrics : MsgBoxMetrics {
    // cp1256 holds each character in one byte, so size() counts characters: ten letters are 70
    // wide.
    int textWidth(std::string_view line) const override { return 7 * static_cast<int>(line.size()); }
    int charHeight() const override { return 14; }
    int captionWidth(std::string_view caption) const override { return 9 * static_cast<int>(caption.size()); }
};

class MsgBoxTest : public ::testing::Test {
protected:
    ScratchDir temp;
    MsgBox box(std::vector<Arg> args) { return prepareMsgBox(args, temp.path()); }
    std::vector<std::string> captions(const MsgBox& b) {
        std::vector<std::string> out;
        for (const auto& x : b.buttons)
            out.push_back(u(x.caption));
        return out;
    }
    std::vector<int> codes(const MsgBox& b) {
        std::vector<int> out;
        for (const auto& x : b.buttons)
            out.push_back(x.code);
        return out;
    }
};

} // namespace

TEST(MsgBoxType, GreedyDecomposition) {
    struct Case {
        long long type;
        bool valid;
        int set, icon, def;
    };
    // 308 is 256 + 48 + 4: second button, icon 48, set 4. The icon is taken greedily, so 80 gives
    // up 64 first and leaves 16, which is no button set, although 80 is also 48 + 32.
    const Case cases[] = {
        {0, true, 0, 0, 1},       {16, true, 0, 16, 1},
        {36, true, 4, 32, 1},     {308, true, 4, 48, 2},
        {2, true, 2, 0, 1},       {512, true, 0, 0, 3},
        {64 + 5, true, 5, 64, 1}, {256 + 32 + 3, true, 3, 32, 2},
        {80, false, 0, 0, 1},     {6, false, 0, 0, 1},
        {100, false, 0, 0, 1},    {-1, false, 0, 0, 1},
        {1024, false, 0, 0, 3},
    };
    for (const Case& c : cases) {
        const MsgBoxType t = decomposeMsgBoxType(c.type);
        EXPECT_EQ(t.valid, c.valid) << c.type;
        if (!c.valid) continue;
        EXPECT_EQ(t.buttonSet, c.set) << c.type;
        EXPECT_EQ(t.icon, c.icon) << c.type;
        EXPECT_EQ(t.defaultButton, c.def) << c.type;
    }
}

// A code belongs to the place within its set, not to the caption: the last button of set 2 has the
// same caption as that of set 3, but gives 5 where the other gives 2.
TEST(MsgBoxType, ButtonSetsCaptionsAndCodes) {
    using S = std::vector<std::string>;
    using C = std::vector<int>;
    auto caps = [](int set) {
        S out;
        for (const auto& b : msgBoxButtonSet(set))
            out.push_back(u(b.caption));
        return out;
    };
    auto cds = [](int set) {
        C out;
        for (const auto& b : msgBoxButtonSet(set))
            out.push_back(b.code);
        return out;
    };
    EXPECT_EQ(caps(0), (S{"تائيد"}));
    EXPECT_EQ(cds(0), (C{1}));
    EXPECT_EQ(caps(1), (S{"تائيد", "انصراف"}));
    EXPECT_EQ(cds(1), (C{1, 2}));
    EXPECT_EQ(caps(2), (S{"خروج", "دوباره", "انصراف"}));
    EXPECT_EQ(cds(2), (C{3, 4, 5}));
    EXPECT_EQ(caps(3), (S{"بلي", "خير", "انصراف"}));
    EXPECT_EQ(cds(3), (C{6, 7, 2}));
    EXPECT_EQ(caps(4), (S{"بلي", "خير"}));
    EXPECT_EQ(cds(4), (C{6, 7}));
    EXPECT_EQ(caps(5), (S{"دوباره", "انصراف"}));
    EXPECT_EQ(cds(5), (C{4, 2}));
    EXPECT_TRUE(msgBoxButtonSet(6).empty());
}

TEST_F(MsgBoxTest, NoArguments) {
    const MsgBox b = box({});
    EXPECT_EQ(u(b.text), "كهرناد");
    EXPECT_EQ(b.caption, " ");
    EXPECT_EQ(captions(b), std::vector<std::string>{"تائيد"});
    EXPECT_EQ(codes(b), std::vector<int>{1});
    EXPECT_EQ(b.picture, "");
    EXPECT_FALSE(b.bell);
    EXPECT_EQ(b.defaultButton, 0);
    EXPECT_EQ(b.lines, std::vector<std::string>{b.text});
}

// Each argument has a kind that its place does not take: 5 is no text, true is no type number, 3
// and 7 are no captions. Empty texts fall back the same way.
TEST_F(MsgBoxTest, WrongKindsFallBack) {
    const MsgBox b = box({Arg(5), Arg(true), Arg(3), Arg(7)});
    EXPECT_EQ(u(b.text), "كهرناد");
    EXPECT_EQ(b.caption, " ");
    EXPECT_EQ(captions(b), std::vector<std::string>{"تائيد"});
    const MsgBox e = box({"", Arg(""), ""});
    EXPECT_EQ(u(e.text), "كهرناد");
    EXPECT_EQ(e.caption, " ");
}

// A text in the type place counts as type 0, hence one button and no picture. It loses to a text
// given as argument 3.
TEST_F(MsgBoxTest, CaptionInTheTypePlace) {
    const MsgBox b = box({cp("متن"), cp("عنوان")});
    EXPECT_EQ(u(b.caption), "عنوان");
    EXPECT_EQ(codes(b), std::vector<int>{1});
    EXPECT_EQ(b.picture, "");
    const MsgBox both = box({cp("متن"), cp("عنوان"), cp("سوم")});
    EXPECT_EQ(u(both.caption), "سوم");
}

TEST_F(MsgBoxTest, StopIconRingsTheBell) {
    const MsgBox b = box({cp("x"), 16, cp("اخطار")});
    EXPECT_EQ(b.picture, "stop_xp.bmp");
    EXPECT_TRUE(b.bell);
    EXPECT_EQ(codes(b), std::vector<int>{1});
    EXPECT_EQ(box({"x", 64}).picture, "inf_xp.bmp");
    EXPECT_EQ(box({"x", 48}).picture, "excl_xp.bmp");
    EXPECT_EQ(box({"x", 32}).picture, "quest_xp.bmp");
    EXPECT_FALSE(box({"x", 48}).bell);
}

TEST_F(MsgBoxTest, DefaultButtonAndCodes) {
    const MsgBox yesNo = box({"x", 308});
    EXPECT_EQ(captions(yesNo), (std::vector<std::string>{"بلي", "خير"}));
    EXPECT_EQ(codes(yesNo), (std::vector<int>{6, 7}));
    EXPECT_EQ(yesNo.picture, "excl_xp.bmp");
    EXPECT_EQ(yesNo.defaultButton, 1);

    EXPECT_EQ(codes(box({"x", 2})), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(codes(box({"x", 1})), (std::vector<int>{1, 2}));
    EXPECT_EQ(box({"x", 512}).defaultButton, 0); // clamped to the only button
    // 512 asks for the third button. Set 4 has two, so the index is clamped to 1, while set 3 has
    // three and reaches 2.
    EXPECT_EQ(box({"x", 512 + 4}).defaultButton, 1);
    EXPECT_EQ(box({"x", 512 + 3}).defaultButton, 2);
    EXPECT_EQ(box({"x", 36.9}).picture, "quest_xp.bmp"); // whole part
}

// Captions are matched by place. The third one here has no button in set 4 and is dropped; below,
// an empty first one keeps its default without moving the next caption forward.
TEST_F(MsgBoxTest, GivenButtonCaptionsKeepTheCodes) {
    const MsgBox b = box({"x", 4, "c", cp("آري"), cp("نه"), cp("سوم")});
    EXPECT_EQ(captions(b), (std::vector<std::string>{"آري", "نه"}));
    EXPECT_EQ(codes(b), (std::vector<int>{6, 7}));
    const MsgBox partial = box({"x", 3, "c", "", cp("نه")});
    EXPECT_EQ(captions(partial), (std::vector<std::string>{"بلي", "نه", "انصراف"}));
}

// An invalid type overrides everything else given, so none of the texts passed here may show up in
// the box.
TEST_F(MsgBoxTest, InvalidTypeBox) {
    for (double type : {6.0, 100.0, -1.0, 80.0}) {
        const MsgBox b = box({cp("متن"), type, cp("عنوان"), cp("الف")});
        EXPECT_TRUE(b.invalidType) << type;
        EXPECT_EQ(u(b.caption), "اشكال");
        EXPECT_EQ(u(b.text), "شركت كهرناد");
        EXPECT_EQ(b.picture, "appwiz.ico");
        EXPECT_EQ(captions(b), std::vector<std::string>{"تائيد"});
        EXPECT_EQ(codes(b), std::vector<int>{1});
        EXPECT_FALSE(b.bell);
    }
}

TEST(MsgBoxLines, Splitting) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitMessageLines("a\rb\nc\r\nd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(splitMessageLines("a\r\rb"), (V{"a", "", "b"}));
    EXPECT_EQ(splitMessageLines("a\rb\r"), (V{"a", "b"})); // a carriage return at the end adds none
    EXPECT_EQ(splitMessageLines("a\r\n"), (V{"a"}));
    const std::string x254(254, 'x');
    EXPECT_EQ(splitMessageLines(x254 + "yy\rz"), (V{x254, "yy", "z"}));
    EXPECT_EQ(splitMessageLines(x254 + x254 + "y"), (V{x254, x254, "y"}));
    // A full line followed by its line end is one line: the cut at 254 must not leave an empty
    // line behind.
    EXPECT_EQ(splitMessageLines(x254 + "\r"), (V{x254}));
    // LongLines::cut drops what passes the limit, whereas the message text goes on in a further
    // line.
    EXPECT_EQ(splitLines("abcdef", 4, LongLines::cut), (V{"abcd"}));
}

TEST(MsgBoxLines, ThroughAnExclusiveTemporaryFileThatIsDeleted) {
    ScratchDir temp;
    const auto lines = splitMessageLinesThroughFile("a\rb", temp.path());
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::is_empty(temp.path()));
    // Without a usable directory the result is nullopt, which is distinct from an empty list of
    // lines.
    EXPECT_FALSE(splitMessageLinesThroughFile("a", temp.path() / "missing"));
}

TEST(MsgBoxLines, ClashingNamesAreNeverWrittenThrough) {
    ScratchDir temp;
    // The link's target does not exist. Opening the link for ordinary writing would create it, so
    // its absence at the end shows that a link counts as a taken name.
    const fs::path target = temp.path() / "target";
    temp.write("12345678.txt", "keep");
    if (!test::makeSymlink(target, temp.path() / "23456789.txt"))
        GTEST_SKIP() << "no symbolic links on this system";
    std::vector<std::string> names = {"12345678.txt", "23456789.txt", "34567890.txt"};
    size_t next = 0;
    // Two taken names and a free one must use exactly three draws; at() would throw on a fourth.
    const auto lines = splitMessageLinesThroughFile("new", temp.path(), [&] { return names.at(next++); });
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, std::vector<std::string>{"new"});
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(tavorin::test::readBytes(temp.path() / "12345678.txt"), "keep");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(temp.path() / "23456789.txt"));
    EXPECT_FALSE(fs::exists(temp.path() / "34567890.txt"));

    // Every name taken: no file, and the box then splits in memory.
    EXPECT_FALSE(splitMessageLinesThroughFile("x", temp.path(), [] { return std::string("12345678.txt"); }));
}

// The figures come from characters of 7 by 14 and buttons of 75 by 26 with gaps of 6. W is the
// longest line, 10 * 7 = 70; Q is the caption plus 10, 27 + 10 = 37; B is 2 * 75 + 6 = 156; T is
// 15 + 42 + 25 = 82.
TEST_F(MsgBoxTest, LayoutArithmetic) {
    FixedMetrics m;
    // Three lines with an empty one in the middle, an icon, two buttons.
    MsgBox b = box({"abcdefghij\r\rabc\r", 36, "cap"});
    ASSERT_EQ(b.lines.size(), 3u);
    MsgBoxLayout l = layoutMsgBox(b, m);
    EXPECT_EQ(l.W, 70);
    EXPECT_EQ(l.R, 3);
    EXPECT_EQ(l.H, 42); // three character heights
    EXPECT_EQ(l.Q, 37);
    EXPECT_EQ(l.L, 55);
    EXPECT_EQ(l.B, 156);
    EXPECT_EQ(l.width, 176); // max(55 + 70 + 20, 156 + 20, 37 + 30)
    EXPECT_EQ(l.T, 82);
    EXPECT_EQ(l.height, 121);
    EXPECT_EQ(l.text.x, 23);
    EXPECT_EQ(l.text.y, 15);
    EXPECT_EQ(l.text.w, 90);
    EXPECT_EQ(l.text.h, 52);
    EXPECT_TRUE(l.iconVisible);
    EXPECT_EQ(l.icon.x, 105);
    EXPECT_EQ(l.icon.y, 10);
    EXPECT_EQ(l.buttonsVisible, 2);
    // The button row is centred: (176 - 156) / 2 = 10, and the next button starts 75 + 6 further
    // on.
    EXPECT_EQ(l.buttons[0].x, 10);
    EXPECT_EQ(l.buttons[1].x, 91);
    EXPECT_EQ(l.buttons[0].y, 82);
    EXPECT_EQ(l.buttons[0].w, 75);
    EXPECT_EQ(l.buttons[0].h, 26);

    // No icon, a long caption, one button: the caption decides the width.
    b = box({"ab", 0, std::string(40, 'c')});
    l = layoutMsgBox(b, m);
    EXPECT_EQ(l.L, 15);
    EXPECT_FALSE(l.iconVisible);
    EXPECT_EQ(l.Q, 370);
    EXPECT_EQ(l.width, 400);
    // The text's x goes with L, not with the width: 15 - 32 here, as 55 - 32 = 23 above, so a
    // negative place is expected.
    EXPECT_EQ(l.text.x, -17);
    EXPECT_EQ(l.buttons[0].x, (400 - 75) / 2);
    EXPECT_EQ(l.height, 15 + 14 + 25 + 26 + 13);

    // Wide text decides the width; three buttons.
    b = box({std::string(100, 'w'), 2});
    l = layoutMsgBox(b, m);
    // Three buttons take 3 * 75 + 2 * 6 = 237, and the third starts 2 * 81 = 162 after the first.
    EXPECT_EQ(l.B, 237);
    EXPECT_EQ(l.width, 15 + 700 + 20);
    EXPECT_EQ(l.buttons[2].x, (735 - 237) / 2 + 162);
}
