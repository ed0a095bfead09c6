#include "reader/helpers/reading_look_core.h"

#include "reader/platform/user_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tavorin {

namespace {

constexpr ThemeColours kSepia{
    .background = 0xF4ECD8,
    .text = 0x3B2F22,
    .footnote = 0x8B3A1A,
    .title = 0x2E5E1F,
    .heading = 0x1F4C8F,
    .link = 0x1F4C8F,
    .hitBackground = 0x9A5B00,
    .hitText = 0xFFFFFF,
    .selectionBackground = 0x2F5E9E,
    .selectionText = 0xFFFFFF,
    .controlBase = 0xFBF5E6,
    .controlText = 0x3B2F22,
};

// A grey night rather than a black one: black behind light letters makes them glow.
constexpr ThemeColours kNight{
    .background = 0x1F2023,
    .text = 0xE2DDD2,
    .footnote = 0xE7A98C,
    .title = 0x9ACB94,
    .heading = 0x9DBBF2,
    .link = 0x8DB8F5,
    .hitBackground = 0xE3B95F,
    .hitText = 0x1F2023,
    .selectionBackground = 0xA9C7F5,
    .selectionText = 0x1F2023,
    .controlBase = 0x2A2B2F,
    .controlText = 0xE2DDD2,
};

std::string css(Rgb c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%06X", unsigned(c & 0xFFFFFF));
    return b;
}

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// The colours of a page: the settings' body, headings and footnotes, the colours the pages' own markup
// names (chapter titles in green, footnotes and book names in red, blue), links, the search result
// page's highlight and the selection. The markup's colours are attributes and inline styles, which an
// important rule outranks.
std::string colourRules(const ThemeColours& t) {
    const std::string bg = css(t.background), text = css(t.text);
    std::string s;
    s += "html, body { background: " + bg + " !important; color: " + text + " !important; }\n";
    // Whatever colour a page's own sheet or markup gives its text (the help pages' muted notes) gives way
    // to the colour of what holds it; the rules after this one colour what the pages mean by colour.
    s += "body * { color: inherit !important; }\n";
    s += "h3, font[color] { color: " + css(t.title) + " !important; }\n";
    s += "h1, h2, h4, h5, font[color=\"blue\" i] { color: " + css(t.heading) + " !important; }\n";
    s += "h6, font[color=\"red\" i] { color: " + css(t.footnote) + " !important; }\n";
    s += "a:link, a:visited { color: " + css(t.link) + " !important; }\n";
    s += "span[style*=\"background-color\" i] { background-color: " + css(t.hitBackground) +
         " !important; color: " + css(t.hitText) + " !important; }\n";
    s += "::selection { background: " + css(t.selectionBackground) +
         " !important; color: " + css(t.selectionText) + " !important; }\n";
    s += "hr { border-color: " + css(t.footnote) + " !important; }\n";
    return s;
}

double channel(unsigned c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) {
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
           0.0722 * channel(c & 0xFF);
}

template <class E, size_t N>
std::optional<E> named(std::string_view v, const std::array<std::pair<std::string_view, E>, N>& names) {
    for (const auto& [name, e] : names)
        if (name == v) return e;
    return std::nullopt;
}

template <class E, size_t N>
std::string_view nameOf(E e, const std::array<std::pair<std::string_view, E>, N>& names) {
    for (const auto& [name, value] : names)
        if (value == e) return name;
    return names[0].first;
}

constexpr std::array<std::pair<std::string_view, Theme>, 3> kThemes{
    {{"day", Theme::Day}, {"sepia", Theme::Sepia}, {"night", Theme::Night}}};
constexpr std::array<std::pair<std::string_view, LineSpacing>, 3> kSpacings{
    {{"compact", LineSpacing::Compact},
     {"comfortable", LineSpacing::Comfortable},
     {"loose", LineSpacing::Loose}}};
constexpr std::array<std::pair<std::string_view, TextWidth>, 2> kWidths{
    {{"full", TextWidth::Full}, {"measure", TextWidth::Measure}}};

} // namespace

std::optional<ThemeColours> themeColours(Theme theme) {
    switch (theme) {
    case Theme::Day:
        break;
    case Theme::Sepia:
        return kSepia;
    case Theme::Night:
        return kNight;
    }
    return std::nullopt;
}

std::string lookStyle(const ReadingLook& look) {
    std::string s;
    if (look.spacing != LineSpacing::Compact) {
        const double h = look.spacing == LineSpacing::Loose ? kLooseLineHeight : kComfortableLineHeight;
        // Blocks of a page's own markup that might set a height of their own take it too.
        s += "body, body p, body div, body td, body li, body center { line-height: " + number(h) +
             " !important; }\n";
    }
    std::string screen;
    if (const std::optional<ThemeColours> t = themeColours(look.theme)) screen += colourRules(*t);
    // The engine's own parts of the page (scroll bars) in their dark form.
    if (look.theme == Theme::Night) screen += "html { color-scheme: dark; }\n";
    if (look.width == TextWidth::Measure)
        screen += "body { max-width: " + number(kMeasureEm) +
                  "em !important; margin-left: auto !important; margin-right: auto !important; "
                  "padding: 0 10px !important; }\n";
    if (!screen.empty()) s += "@media screen {\n" + screen + "}\n";
    return s;
}

Theme nextTheme(Theme theme) {
    switch (theme) {
    case Theme::Day:
        return Theme::Sepia;
    case Theme::Sepia:
        return Theme::Night;
    case Theme::Night:
        break;
    }
    return Theme::Day;
}

double contrastRatio(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string lookFileText(const ReadingLook& look) {
    std::string s;
    s += "theme=" + std::string(nameOf(look.theme, kThemes)) + "\n";
    s += "spacing=" + std::string(nameOf(look.spacing, kSpacings)) + "\n";
    s += "width=" + std::string(nameOf(look.width, kWidths)) + "\n";
    return s;
}

std::optional<ReadingLook> parseLookFile(std::string_view text) {
    ReadingLook look = kEarlierUserLook;
    bool any = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (line.empty()) continue;
            return std::nullopt;
        }
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        // 1: taken, 0: not this key, -1: this key with a value it does not have.
        auto take = [&](std::string_view name, auto& field, const auto& names) {
            if (key != name) return 0;
            const auto v = named(value, names);
            if (!v) return -1;
            field = *v;
            return 1;
        };
        const int taken = take("theme", look.theme, kThemes) + take("spacing", look.spacing, kSpacings) +
                          take("width", look.width, kWidths);
        if (taken < 0) return std::nullopt;
        any |= taken > 0;
    }
    if (!any) return std::nullopt;
    return look;
}

ReadingLook loadReadingLook(const std::filesystem::path& folder, bool earlierUser) {
    if (const std::optional<std::string> bytes = readUserState(folder, kLookFile)) {
        if (const std::optional<ReadingLook> look = parseLookFile(*bytes)) return *look;
        setAsideUserState(folder, kLookFile, "not a look file");
    }
    const ReadingLook look = earlierUser ? kEarlierUserLook : kNewUserLook;
    saveReadingLook(folder, look);
    return look;
}

bool saveReadingLook(const std::filesystem::path& folder, const ReadingLook& look) {
    return writeUserState(folder, kLookFile, lookFileText(look));
}

} // namespace tavorin
