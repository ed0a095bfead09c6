/*
 * Makes the record for a display change and hands it to the given DisplayModes. The last mode
 * listed supplies the bytes that are not overwritten, and with no mode listed they stay zero.
 */
#include "reader/startup/display.h"

#include <cstring>

namespace tavorin {

namespace {

// A driver that never says "no more modes" must not hang start-up.
constexpr int kMaxModes = 100000;

void putField(DevMode& record, size_t offset, std::uint32_t value) {
    const std::string bytes = LongToStr(value);
    std::memcpy(record.data() + offset, bytes.data(), 4);
}

} // namespace

std::string LongToStr(std::uint32_t number) {
    std::string out;
    for (int shift : {24, 16, 8, 0}) {
        const std::uint32_t unit = std::uint32_t{1} << shift;
        // Each unit is put in front of the higher ones already there: 1024 gives 0, 0, 4, 0 from
        // the top, stored as 0, 4, 0, 0.
        out.insert(out.begin(), static_cast<char>(number / unit));
        number %= unit;
    }
    return out;
}

DevMode buildDisplayMode(DisplayModes& modes, int width, int height) {
    DevMode record{};
    for (int i = 0; i < kMaxModes; ++i) {
        // A copy is offered, so a failed call cannot spoil the last good record.
        DevMode next = record;
        if (!modes.enumerate(i, next)) break;
        record = next;
    }
    putField(record, kDevModeFieldsOffset, kDevModeWidthAndHeight);
    putField(record, kDevModeWidthOffset, static_cast<std::uint32_t>(width > 0 ? width : 800));
    putField(record, kDevModeHeightOffset, static_cast<std::uint32_t>(height > 0 ? height : 600));
    return record;
}

void ChangeRes(DisplayModes& modes, int width, int height) {
    modes.change(buildDisplayMode(modes, width, height), 1);
}

} // namespace tavorin
