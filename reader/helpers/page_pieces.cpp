#include "reader/helpers/page_pieces.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace tavorin {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == u'\f';
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Case-insensitive test for an ASCII word at position i.
bool startsWithWord(std::u16string_view s, size_t i, std::u16string_view word) {
    if (s.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char16_t c = s[i + k];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != word[k]) return false;
    }
    return true;
}

// The position after the markup that starts with '<' at i (a tag, a comment, or a script or style
// element up to its closing tag).
size_t skipMarkup(std::u16string_view s, size_t i) {
    if (s.compare(i, 4, u"<!--") == 0) {
        const size_t e = s.find(u"-->", i + 4);
        return e == s.npos ? s.size() : e + 3;
    }
    char16_t quote = 0;
    size_t j = i + 1;
    for (; j < s.size(); ++j) {
        const char16_t c = s[j];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            break;
        }
    }
    const size_t end = j < s.size() ? j + 1 : s.size();
    for (std::u16string_view raw : {std::u16string_view(u"script"), std::u16string_view(u"style")}) {
        if (!startsWithWord(s, i + 1, raw)) continue;
        const size_t after = i + 1 + raw.size();
        if (after < s.size() && isAsciiLetter(s[after])) continue;
        for (size_t k = s.find(u"</", end); k != s.npos; k = s.find(u"</", k + 2))
            if (startsWithWord(s, k + 2, raw)) return skipMarkup(s, k);
        return s.size();
    }
    return end;
}

} // namespace

size_t firstPieceEnd(std::u16string_view html, size_t textChars) {
    return cutAfterText(html, textChars).at;
}

namespace {

// Walks the text of html as the document counts it (markup left out, a character reference one
// character, CR and LF one character) to the cut: with atBlank just after the first blank outside
// markup from text character textChars on, else where text character textChars starts.
TextCut walkText(std::u16string_view html, size_t textChars, bool atBlank) {
    size_t text = 0;
    for (size_t i = 0; i < html.size();) {
        const char16_t c = html[i];
        // A '<' that opens no tag is text, as the parser reads it.
        if (c == u'<' && i + 1 < html.size() &&
            (isAsciiLetter(html[i + 1]) || html[i + 1] == u'/' || html[i + 1] == u'!' ||
             html[i + 1] == u'?')) {
            i = skipMarkup(html, i);
            continue;
        }
        if (!atBlank && text == textChars) return {i, text};
        if (c == u'&') {
            // A character reference is one character of text; it holds no blank.
            size_t j = i + 1;
            while (j < html.size() && j - i < 40 &&
                   (isAsciiLetter(html[j]) || (html[j] >= u'0' && html[j] <= u'9') || html[j] == u'#'))
                ++j;
            if (j < html.size() && html[j] == u';') ++j;
            ++text;
            i = std::max(j, i + 1);
            continue;
        }
        const size_t next = c == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n' ? i + 2 : i + 1;
        if (atBlank && isBlank(c) && text >= textChars) return {next, text + 1};
        ++text;
        i = next;
    }
    return {html.size(), text};
}

} // namespace

TextCut cutAfterText(std::u16string_view html, size_t textChars) {
    return walkText(html, textChars, true);
}

TextCut cutAtText(std::u16string_view html, size_t textChars) {
    return walkText(html, textChars, false);
}

std::u16string openElementsAt(std::u16string_view html, size_t at) {
    static constexpr std::u16string_view kVoid[] = {u"area",  u"base",   u"br",    u"col",  u"embed",
                                                    u"hr",    u"img",    u"input", u"link", u"meta",
                                                    u"param", u"source", u"track", u"wbr"};
    struct Open {
        std::u16string name;
        std::u16string_view tag;
    };
    std::vector<Open> open;
    at = std::min(at, html.size());
    for (size_t i = 0; i < at;) {
        if (html[i] != u'<' || i + 1 >= html.size() || !(isAsciiLetter(html[i + 1]) || html[i + 1] == u'/')) {
            ++i;
            continue;
        }
        const size_t end = skipMarkup(html, i);
        const bool closing = html[i + 1] == u'/';
        size_t n = i + (closing ? 2 : 1);
        std::u16string name;
        for (; n < end && (isAsciiLetter(html[n]) || (html[n] >= u'0' && html[n] <= u'9')); ++n)
            name += char16_t(html[n] >= u'A' && html[n] <= u'Z' ? html[n] - u'A' + u'a' : html[n]);
        const std::u16string_view tag = html.substr(i, end - i);
        const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == u'/';
        i = end;
        if (name.empty() || name == u"script" || name == u"style" ||
            std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid))
            continue;
        const auto openOf = [&](std::u16string_view n) {
            for (size_t k = open.size(); k-- > 0;)
                if (open[k].name == n) return k + 1;
            return size_t(0);
        };
        if (closing) {
            if (const size_t k = openOf(name)) open.resize(k - 1);
        } else if (!selfClosing) {
            if (name == u"p")
                if (const size_t k = openOf(u"p")) open.resize(k - 1);
            open.push_back({name, tag});
        }
    }
    std::u16string out;
    for (const Open& o : open)
        out += o.tag;
    return out;
}

size_t firstPieceChars(int width, int height, double zoom) {
    if (!(zoom > 0)) zoom = 1;
    // A 12 px font: about 6 px a character and 15 px a line.
    const double area = std::max(0, width) / zoom * (std::max(0, height) / zoom);
    const double chars = 2 * area / (6.0 * 15.0);
    return size_t(std::clamp(std::ceil(chars), 4096.0, 65536.0));
}

} // namespace tavorin
