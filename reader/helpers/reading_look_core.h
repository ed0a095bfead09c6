#pragma once
// How the reader's pages look beyond the settings: the theme (day, sepia, night), the line spacing and
// the text width, the user's own choice kept in the user's config folder. The page files stay as they
// are: the look is a style layer that every HTML view puts over the page it shows, so that a change
// repaints the open pages without reloading them.
//
// Day is the page as the settings colour it; with the spacing and width the page sets itself it adds
// nothing at all, and the page looks exactly as it always has.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavorin {

enum class Theme { Day, Sepia, Night };
// Compact: the page's own line height. Comfortable: enough that the stacked vowel marks of one Arabic
// line never reach the next. Loose: more again.
enum class LineSpacing { Compact, Comfortable, Loose };
// Full: the view's whole width. Measure: about 70 characters a line, centred.
enum class TextWidth { Full, Measure };

struct ReadingLook {
    Theme theme = Theme::Day;
    LineSpacing spacing = LineSpacing::Compact;
    TextWidth width = TextWidth::Full;
    bool operator==(const ReadingLook&) const = default;
};

// What a new user starts with, and what a user who read with the reader before its looks existed keeps
// until they choose otherwise (the page as it always was).
inline constexpr ReadingLook kNewUserLook{Theme::Day, LineSpacing::Comfortable, TextWidth::Full};
inline constexpr ReadingLook kEarlierUserLook{Theme::Day, LineSpacing::Compact, TextWidth::Full};

// Line heights (multiples of the font size) of the spacings that set one.
inline constexpr double kComfortableLineHeight = 2.2;
inline constexpr double kLooseLineHeight = 2.7;
// About 70 letters of Persian or Arabic text a line.
inline constexpr double kMeasureEm = 23;

// 0xRRGGBB colours.
using Rgb = std::uint32_t;

// The colours a theme gives the page and the reader's lists and text boxes.
struct ThemeColours {
    Rgb background, text, footnote, title, heading, link;
    Rgb hitBackground, hitText;             // the search result page's highlighted words
    Rgb selectionBackground, selectionText; // the find in page's match, and any selection
    Rgb controlBase, controlText;           // trees, lists and text boxes
};
// The colours of sepia and night; day has none of its own (the settings colour the page, the
// windows keep the toolkit's colours).
std::optional<ThemeColours> themeColours(Theme theme);

// The style layer of a look: CSS text, empty when the look changes nothing (day as the page sets it).
// Colours and width are for the screen only: a page printed from any theme prints as the day page.
std::string lookStyle(const ReadingLook& look);

// Day, sepia, night, day.
Theme nextTheme(Theme theme);

// The contrast ratio of two colours by the WCAG 2 formula (1 to 21).
double contrastRatio(Rgb a, Rgb b);

// The state file: "theme=day|sepia|night", "spacing=compact|comfortable|loose", "width=full|measure",
// one a line. Unknown keys are passed over (a later reader may add some); a known key with an unknown
// value, or no known key at all, makes the file unreadable (nothing).
inline constexpr std::string_view kLookFile = "look.cfg";
std::string lookFileText(const ReadingLook& look);
std::optional<ReadingLook> parseLookFile(std::string_view text);

// The user's look from the state folder. Without a state file the look is the earlier user's when the
// reader was used before (earlierUser: the settings file FONT\PRINTER.CFG was there at start), else the
// new user's, and it is written at once, so that the next start keeps it whatever becomes of the
// settings file. A damaged file is set aside and treated as missing.
ReadingLook loadReadingLook(const std::filesystem::path& folder, bool earlierUser);
bool saveReadingLook(const std::filesystem::path& folder, const ReadingLook& look);

} // namespace tavorin
