/*
 * Checks the bytes of the display-mode record against a fake list of modes and, on Windows,
 * against the system's own list. The fake keeps the records and flags passed to change, so no
 * display is switched. The last listed mode must come through unchanged except for the flags,
 * width and height.
 */
#include "reader/startup/display.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavorin;

namespace {

// Reads four bytes, lowest first, independently of LongToStr. The top byte is widened to unsigned
// before the shift, since a value of 128 or more would not fit a signed int there.
std::uint32_t field(const DevMode& r, size_t offset) {
    return r[offset] | r[offset + 1] << 8 | r[offset + 2] << 16 |
           static_cast<std::uint32_t>(r[offset + 3]) << 24;
}

// Lists count modes; mode i has byte 0 = i + 1 and a width field the build must overwrite.
struct FakeModes : DisplayModes {
    int count = 3;
    std::vector<DevMode> changed;
    std::vector<int> flags;
    bool enumerate(int index, DevMode& record) override {
        if (index >= count) {
            record.fill(0xEE); // a system that scribbles on failure must not leak into the result
            return false;
        }
        record[0] = static_cast<std::uint8_t>(index + 1);
        record[kDevModeWidthOffset] = 0x55;
        // A mark far from the three written fields, to show that the rest of the mode is carried
        // over.
        record[150] = 0x77;
        return true;
    }
    void change(const DevMode& record, int f) override {
        changed.push_back(record);
        flags.push_back(f);
    }
};

} // namespace

TEST(LongToStr, LowestByteFirst) {
    // 1572864 is 0x180000, so only the third byte is set, to 0x18. The explicit length 4 keeps the
    // zero bytes, at which a plain literal would stop.
    EXPECT_EQ(LongToStr(1572864), std::string("\0\0\x18\0", 4));
    EXPECT_EQ(LongToStr(1024), std::string("\0\x04\0\0", 4));
    EXPECT_EQ(LongToStr(0), std::string(4, '\0'));
    EXPECT_EQ(LongToStr(4294967295u), std::string(4, '\xFF'));
    EXPECT_EQ(LongToStr(0x01020304), std::string("\x04\x03\x02\x01", 4));
}

TEST(ChangeRes, WritesFieldsWidthAndHeightOverTheLastMode) {
    FakeModes modes;
    ChangeRes(modes, 1024, 768);
    ASSERT_EQ(modes.changed.size(), 1u);
    const DevMode& r = modes.changed[0];
    EXPECT_EQ(modes.flags[0], 1);
    // Three modes are listed with index 0 to 2, and the last one writes 2 + 1.
    EXPECT_EQ(r[0], 3); // the last mode listed
    EXPECT_EQ(r[150], 0x77);
    EXPECT_EQ(field(r, kDevModeFieldsOffset), 0x00180000u);
    EXPECT_EQ(field(r, kDevModeWidthOffset), 1024u);
    EXPECT_EQ(field(r, kDevModeHeightOffset), 768u);
}

TEST(ChangeRes, ZeroOrMissingMeans800By600) {
    FakeModes modes;
    ChangeRes(modes);
    ChangeRes(modes, 0, 0);
    // Each dimension falls back by itself: the width 1280 stays while the height becomes 600.
    ChangeRes(modes, 1280, 0);
    ASSERT_EQ(modes.changed.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(field(modes.changed[i], kDevModeWidthOffset), 800u);
        EXPECT_EQ(field(modes.changed[i], kDevModeHeightOffset), 600u);
    }
    EXPECT_EQ(field(modes.changed[2], kDevModeWidthOffset), 1280u);
    EXPECT_EQ(field(modes.changed[2], kDevModeHeightOffset), 600u);
}

TEST(ChangeRes, NoModesStartsFromZeroBytes) {
    FakeModes modes;
    modes.count = 0;
    const DevMode r = buildDisplayMode(modes, 1024, 768);
    for (size_t i = 0; i < kDevModeSize; ++i) {
        // Skips the four flag bytes, then the stretch from the start of the width to the end of
        // the height; all other bytes must still be zero.
        if (i >= kDevModeFieldsOffset && i < kDevModeFieldsOffset + 4) continue;
        if (i >= kDevModeWidthOffset && i < kDevModeHeightOffset + 4) continue;
        EXPECT_EQ(r[i], 0) << i;
    }
}

#ifdef _WIN32
#include <cstddef>
#include <windows.h>

// The record is the system's own ANSI DEVMODE: the fields sit where the system reads them.
static_assert(sizeof(DEVMODEA) == kDevModeSize);
// If an offset differed from the system's layout, the build would stop here, before a value could
// be written into the wrong field.
static_assert(offsetof(DEVMODEA, dmFields) == kDevModeFieldsOffset);
static_assert(offsetof(DEVMODEA, dmPelsWidth) == kDevModeWidthOffset);
static_assert(offsetof(DEVMODEA, dmPelsHeight) == kDevModeHeightOffset);

TEST(ChangeRes, TheSystemsLastModeWithTheThreeFieldsWritten) {
    DEVMODEA last{};
    last.dmSize = sizeof last;
    int count = 0;
    // Counts up to the first index the system refuses, so the last mode is count - 1.
    while (EnumDisplaySettingsA(nullptr, DWORD(count), &last))
        ++count;
    ASSERT_GT(count, 0);
    DEVMODEA again{};
    again.dmSize = sizeof again;
    // Fetched afresh into a cleared record, because the failed call that ended the loop was given
    // the other one.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, DWORD(count - 1), &again));

    // Only builds the record from the real list; change is not called, so the screen keeps its
    // mode.
    const DevMode r = buildDisplayMode(systemDisplayModes(), 1024, 768);
    const auto* want = reinterpret_cast<const std::uint8_t*>(&again);
    for (size_t i = 0; i < kDevModeSize; ++i) {
        if (i >= kDevModeFieldsOffset && i < kDevModeFieldsOffset + 4) continue;
        if (i >= kDevModeWidthOffset && i < kDevModeHeightOffset + 4) continue;
        EXPECT_EQ(r[i], want[i]) << "byte " << i << " of the last mode";
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + kDevModeFieldsOffset, 4),
              std::string("\0\0\x18\0", 4));
    // Width and height are compared as one run of eight bytes: 1024 is 0x0400 and 768 is 0x0300,
    // each stored lowest byte first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + kDevModeWidthOffset, 8),
              std::string("\0\x04\0\0\0\x03\0\0", 8));
}
#endif
