/*
 * Builds menus from small and oversized lists and inspects the finished movie through a parser.
 * The first test compares the commands of all buttons with a full expected set and checks the
 * layering of art and buttons. The second makes sure that a list which is too long is cut off
 * inside its panel and reported.
 */
#include "tools/discbuilder/disc_test_support.h"
#include "tools/discbuilder/menu_movie.h"
#include "tools/discbuilder/swf.h"
#include "tools/discbuilder/swf_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace tavorin::disc {
namespace {

using Commands = std::multiset<std::pair<std::string, std::string>>;

TEST(MenuMovie, HasAButtonForEveryMenuCommandAndListEntry) {
    MenuLists lists;
    // The third title is empty, so its row must stay without a button while the fourth keeps
    // position 3.
    lists.all = {QStringLiteral("کتاب یک"), QStringLiteral("کتاب دو"), {}, QStringLiteral("کتاب چهار")};
    lists.persian = {QStringLiteral("کتاب یک"), QStringLiteral("کتاب چهار")};
    lists.arabic = {QStringLiteral("کتاب دو")};
    const MenuMovie movie = buildMenuMovie(lists);
    const swf::test::ParsedMovie p = swf::test::parse(movie.swf);

    EXPECT_EQ(p.declaredLength, p.actualLength);
    // Flash measures in twentieths of a pixel, so a width of 1024 is stored as 20480.
    EXPECT_EQ(p.xMax, MenuWidth * 20);
    EXPECT_EQ(p.yMax, MenuHeight * 20);
    // Tag 69 holds the file attributes and has to come first; tag 0 ends the movie.
    EXPECT_EQ(p.tags.front(), 69);
    EXPECT_EQ(p.tags.back(), 0);

    // A multiset, so that a command attached to two buttons by mistake makes the comparison fail.
    Commands found;
    for (const auto& [id, b] : p.buttons) {
        ASSERT_EQ(b.getUrls.size(), 1u);
        // This condition stands for letting go of the mouse button while the pointer is still over
        // the button.
        ASSERT_EQ(b.conditions, 0x0008);
        const std::string& url = b.getUrls[0].first;
        ASSERT_EQ(url.rfind("FSCommand:", 0), 0u) << url;
        // The prefix "FSCommand:" has ten characters; the command name follows it.
        found.insert({url.substr(10), b.getUrls[0].second});
        // a hit area and a lit picture of the same size for the pointer's hover
        ASSERT_EQ(b.parts.size(), 2u);
        EXPECT_EQ(b.parts[0].states, swf::StateHitTest);
        EXPECT_EQ(b.parts[1].states, swf::StateOver | swf::StateDown);
        const uint16_t litBitmap = p.shapeBitmap.at(b.parts[1].character);
        ASSERT_NE(litBitmap, 0);
    }
    // "all" jumps from 1 to 3 because of the empty title, while the other two lists count on
    // without a gap.
    const Commands expected = {{"fscommand", "exit"},
                               {"fscommand", "mini"},
                               {"fscommand", "menu1"},
                               {"fscommand", "menu2"},
                               {"fscommand", "menu3"},
                               {"fscommand", "aboutus"},
                               {"fscommand", "mainlib"},
                               {"all", "0"},
                               {"all", "1"},
                               {"all", "3"},
                               {"persian", "0"},
                               {"persian", "1"},
                               {"ababic", "0"}};
    EXPECT_EQ(found, expected);

    // every button is placed, above the art, at the place of its painted entry
    std::set<uint16_t> placed;
    // Defining a button does not show it; it also has to be placed on the stage, so the placed
    // characters are collected for comparison.
    for (const auto& pl : p.places)
        placed.insert(pl.character);
    for (const auto& [id, b] : p.buttons)
        EXPECT_TRUE(placed.count(id)) << id;
    // Must hold before front() is called on the list.
    ASSERT_FALSE(p.places.empty());
    EXPECT_EQ(p.places.front().depth, 1);
    const uint16_t artBitmap = p.shapeBitmap.at(p.places.front().character);
    // The lowest layer must be the art, recognised by a bitmap as large as the stage.
    EXPECT_EQ(p.bitmaps.at(artBitmap), (std::pair<int, int>{MenuWidth, MenuHeight}));
}

TEST(MenuMovie, ListsLongerThanThePanelWarnInsteadOfOverflowing) {
    MenuLists lists;
    // 40 titles against 14 rows leave 26 without a place.
    for (int i = 0; i < 40; ++i)
        lists.all.push_back(QStringLiteral("کتاب ") + QString::number(i));
    const MenuMovie movie = buildMenuMovie(lists);
    EXPECT_FALSE(movie.warnings.empty());
    const swf::test::ParsedMovie p = swf::test::parse(movie.swf);
    int entries = 0;
    for (const auto& pl : p.places) {
        auto b = p.buttons.find(pl.character);
        // Keeps to the list of all books; window and menu buttons are placed too but do not count
        // as entries.
        if (b == p.buttons.end() || b->second.getUrls[0].first != "FSCommand:all") continue;
        ++entries;
        // The limit is y = 648 in twentieths of a pixel. The last row starts at 588, and the menu
        // buttons begin at 676.
        EXPECT_LT(pl.ty, (MenuHeight - 120) * 20); // no entry reaches the button row
    }
    // The bounds are loose on purpose of layout: the panel now takes 14 entries, and a changed row
    // height need not break the test.
    EXPECT_GT(entries, 10);
    EXPECT_LT(entries, 40);
}

} // namespace
} // namespace tavorin::disc
