/*
 * Builds one small movie through Movie, reads the bytes back with test::parse and compares the
 * result field by field. The ids that the define calls return are the keys used to look up
 * bitmaps, shapes and buttons in the parsed movie. A second test checks that arguments the writer
 * cannot store are refused with std::invalid_argument.
 */
#include "tools/discbuilder/swf.h"
#include "tools/discbuilder/swf_test_support.h"

#include <gtest/gtest.h>

namespace tavorin::swf {
namespace {

TEST(SwfMovie, WritesBitmapsShapesButtonsAndPlacementsThatReadBack) {
    Movie m(1024, 768);
    m.setBackground(1, 2, 3);
    std::vector<uint8_t> px;
    // Red holds the low byte of i and green the high byte, so all 600 pixels differ and a swapped
    // row, column or channel shows up in the comparison.
    for (int i = 0; i < 30 * 20; ++i)
        px.insert(px.end(), {0xFF, uint8_t(i), uint8_t(i >> 8), 7});
    uint16_t bitmap = m.defineBitmap(30, 20, px);
    uint16_t shape = m.defineBitmapShape(bitmap, 30, 20);
    uint16_t hit = m.defineColourShape(30, 20, 0, 0, 0);
    uint16_t button = m.defineButton({{hit, StateHitTest, 1, 0, 0}, {shape, StateOver | StateDown, 2, 0, 0}},
                                     fsCommandUrl("persian"), "12");
    m.place(shape, 1, 0, 0);
    m.place(button, 2, 1000, 700); // large offsets need wide matrix fields
    m.showFrame();
    const std::vector<uint8_t> file = m.finish();

    const test::ParsedMovie p = test::parse(file);
    EXPECT_EQ(p.version, 8);
    EXPECT_EQ(p.declaredLength, p.actualLength);
    EXPECT_EQ(p.xMax, 1024 * 20);
    EXPECT_EQ(p.yMax, 768 * 20);
    EXPECT_EQ(p.frames, 1);
    // FileAttributes (69) comes first although no call here asks for it, and finish adds the End
    // tag (0).
    EXPECT_EQ(p.tags, (std::vector<uint16_t>{69, 9, 36, 2, 2, 34, 26, 26, 1, 0}));
    EXPECT_EQ(p.bitmaps.at(bitmap), (std::pair<int, int>{30, 20}));
    EXPECT_EQ(p.bitmapPixels.at(bitmap), px);
    EXPECT_EQ(p.shapeBitmap.at(shape), bitmap);
    EXPECT_EQ(p.shapeBitmap.at(hit), 0);
    const test::ParsedButton& b = p.buttons.at(button);
    ASSERT_EQ(b.parts.size(), 2u);
    EXPECT_EQ(b.parts[0].states, StateHitTest);
    EXPECT_EQ(b.parts[1].states, StateOver | StateDown);
    EXPECT_EQ(b.conditions, 0x0008); // released over the button
    ASSERT_EQ(b.getUrls.size(), 1u);
    EXPECT_EQ(b.getUrls[0].first, "FSCommand:persian");
    EXPECT_EQ(b.getUrls[0].second, "12");
    ASSERT_EQ(p.places.size(), 2u);
    EXPECT_EQ(p.places[1].tx, 1000 * 20);
    EXPECT_EQ(p.places[1].ty, 700 * 20);
}

TEST(SwfMovie, RefusesWhatTheFormatCannotHold) {
    Movie m(10, 10);
    EXPECT_THROW(m.defineBitmap(2, 2, std::vector<uint8_t>(3)), std::invalid_argument);
    EXPECT_THROW(m.defineColourShape(0, 5, 0, 0, 0), std::invalid_argument);
    // The explicit length of 13 keeps the zero byte inside the string; without it the string would
    // end at "FSCommand:a".
    EXPECT_THROW(m.defineButton({}, std::string("FSCommand:a\0b", 13), ""), std::invalid_argument);
    EXPECT_THROW(Movie(9000, 10), std::invalid_argument);
}

} // namespace
} // namespace tavorin::swf
