/*
 * Turns the argument list of a message box into a complete MsgBox, and that into pixel positions,
 * without creating a widget. prepareMsgBox fills in missing arguments, has the type number split
 * into default button, icon and button set, and gets the lines of the text by way of a temporary
 * file. layoutMsgBox needs those lines, buttons and picture, so it comes second, and it asks its
 * caller for the text measures. Built-in captions are UTF-8 here and are converted to cp1256
 * before they enter the box.
 */
#include "reader/helpers/msgbox_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/lines.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace tavorin {

namespace {

constexpr size_t kMaxLine = 254;
// Names drawn before giving up on the temporary folder; clashes are rare with eight digits.
constexpr int kNameAttempts = 100;

constexpr const char* kOk = "تائيد";
constexpr const char* kCancel = "انصراف";
constexpr const char* kAbort = "خروج";
constexpr const char* kRetry = "دوباره";
constexpr const char* kYes = "بلي";
constexpr const char* kNo = "خير";

struct ButtonDef {
    const char* caption; // UTF-8
    int code;
};

struct ButtonSetDef {
    int count;
    ButtonDef buttons[3];
};

// Indexed by the button set that decomposeMsgBoxType leaves over; the number beside each caption
// is the code a click returns.
constexpr ButtonSetDef kButtonSets[] = {
    {1, {{kOk, 1}}},
    {2, {{kOk, 1}, {kCancel, 2}}},
    {3, {{kAbort, 3}, {kRetry, 4}, {kCancel, 5}}},
    {3, {{kYes, 6}, {kNo, 7}, {kCancel, 2}}},
    {2, {{kYes, 6}, {kNo, 7}}},
    {2, {{kRetry, 4}, {kCancel, 2}}},
};

struct IconDef {
    int part;
    const char* picture;
};

// Must stay ordered from largest to smallest, because the first part that fits is taken; the
// closing 0 means no icon.
constexpr IconDef kIcons[] = {
    {64, "inf_xp.bmp"}, {48, "excl_xp.bmp"}, {32, "quest_xp.bmp"}, {16, "stop_xp.bmp"}, {0, ""}};

} // namespace

// Takes the type apart from the largest part down: 292 is 256 (the second button is the default),
// then icon part 32, then button set 4.
MsgBoxType decomposeMsgBoxType(long long type) {
    MsgBoxType t;
    if (type >= 512) {
        type -= 512;
        t.defaultButton = 3;
    } else if (type >= 256) {
        type -= 256;
        t.defaultButton = 2;
    }
    const IconDef* icon = nullptr;
    for (const IconDef& i : kIcons) {
        if (i.part <= type) {
            icon = &i;
            break;
        }
    }
    if (!icon) { // a negative type: no part fits
        t.valid = false;
        return t;
    }
    t.icon = icon->part;
    type -= icon->part;
    // What is left must be a button set: 22 leaves 6 after icon part 16 and is invalid.
    if (type < 0 || type > 5) {
        t.valid = false;
        return t;
    }
    t.buttonSet = static_cast<int>(type);
    return t;
}

std::vector<MsgBoxButton> msgBoxButtonSet(int set) {
    std::vector<MsgBoxButton> out;
    if (set < 0 || set > 5) return out;
    const ButtonSetDef& def = kButtonSets[set];
    for (int i = 0; i < def.count; ++i)
        out.push_back({cp1256::fromUtf8(def.buttons[i].caption), def.buttons[i].code});
    return out;
}

std::vector<std::string> splitMessageLines(std::string_view text) {
    return splitLines(text, kMaxLine, LongLines::continue_);
}

// Writes the text to a new file, reads it back, removes the file and splits what was read. A name
// already taken leads to another draw; other failures, or running out of attempts, give nullopt.
std::optional<std::vector<std::string>>
splitMessageLinesThroughFile(std::string_view text, const fs::path& tempDir,
                             const std::function<std::string()>& drawName) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path file = tempDir / (drawName ? drawName() : R_RAND(8) + ".txt");
        const CreateResult created = createNewFile(file, text);
        if (created == CreateResult::Exists) continue;
        if (created == CreateResult::Failed) return std::nullopt;
        std::optional<std::string> back = readRegularFile(file, text.size());
        // With an error code a failed removal does not throw; it is ignored, and the lines are
        // still returned.
        std::error_code ec;
        fs::remove(file, ec);
        if (!back) return std::nullopt;
        return splitMessageLines(*back);
    }
    return std::nullopt;
}

MsgBox prepareMsgBox(const std::vector<Arg>& args, const fs::path& tempDir) {
    // Static, so that the reference the lambda returns for an absent argument stays valid.
    static const Arg missing;
    auto arg = [&](size_t i) -> const Arg& { return i < args.size() ? args[i] : missing; };

    MsgBox box;
    const Arg& type = arg(1);
    const Arg& caption = arg(2);
    box.text = arg(0).isNonEmptyText() ? arg(0).text() : cp1256::fromUtf8("كهرناد");
    if (caption.isNonEmptyText())
        box.caption = caption.text();
    else if (type.isNonEmptyText())
        box.caption = type.text(); // the caller left the type out and put the caption in its place
    else
        box.caption = " ";

    long long typeNumber = 0;
    // The clamp keeps the cast within long long; infinity, NaN and anything that is no number
    // leave the type at 0.
    if (type.isNumber() && std::isfinite(type.number()))
        typeNumber = static_cast<long long>(std::clamp(std::trunc(type.number()), -1e15, 1e15));
    const MsgBoxType t = decomposeMsgBoxType(typeNumber);

    if (!t.valid) {
        // An invalid type overrides the text, caption and button captions the caller passed, and
        // shows the one-button set.
        box.invalidType = true;
        box.buttons = msgBoxButtonSet(0);
        box.caption = cp1256::fromUtf8("اشكال");
        box.text = cp1256::fromUtf8("شركت كهرناد");
        box.picture = "appwiz.ico";
    } else {
        box.buttons = msgBoxButtonSet(t.buttonSet);
        for (size_t i = 0; i < box.buttons.size(); ++i)
            if (arg(3 + i).isNonEmptyText()) box.buttons[i].caption = arg(3 + i).text();
        for (const IconDef& i : kIcons)
            if (i.part == t.icon) box.picture = i.picture;
        box.bell = t.icon == 16;
        // Turns a count from 1 into an index from 0, held within the set: the third button wanted
        // in a set of two gives min(3, 2) - 1 = 1.
        box.defaultButton = std::min(t.defaultButton, static_cast<int>(box.buttons.size())) - 1;
    }

    // The temporary file is only the way the lines are read; without one they are split in memory.
    if (auto lines = splitMessageLinesThroughFile(box.text, tempDir))
        box.lines = std::move(*lines);
    else
        box.lines = splitMessageLines(box.text);
    return box;
}

MsgBox prepareMsgBox(const std::vector<Arg>& args) {
    return prepareMsgBox(args, tempDirectory());
}

MsgBoxLayout layoutMsgBox(const MsgBox& box, const MsgBoxMetrics& metrics) {
    constexpr int kButtonWidth = 75, kButtonHeight = 26, kButtonGap = 6;
    MsgBoxLayout l;
    for (const std::string& line : box.lines)
        l.W = std::max(l.W, metrics.textWidth(line));
    l.R = static_cast<int>(box.lines.size());
    l.H = l.R * metrics.charHeight();
    l.Q = metrics.captionWidth(box.caption) + 10;
    l.L = box.picture.empty() ? 15 : 55;
    const int n = static_cast<int>(box.buttons.size());
    l.B = kButtonWidth * n + kButtonGap * (n - 1);
    l.width = std::max({l.L + l.W + 20, l.B + 20, l.Q + 30});
    l.T = 15 + l.H + 25;
    l.height = l.T + kButtonHeight + 13;
    l.text = {l.L - 32, 15, l.W + 20, l.H + 10};
    l.icon = {l.W + 35, 10, 32, 32};
    l.iconVisible = !box.picture.empty();
    const int first = (l.width - l.B) / 2;
    // All three rectangles are filled whatever the set; buttonsVisible tells how many of them
    // count.
    for (int i = 0; i < 3; ++i)
        l.buttons[i] = {first + i * (kButtonWidth + kButtonGap), l.T, kButtonWidth, kButtonHeight};
    l.buttonsVisible = n;
    return l;
}

} // namespace tavorin
