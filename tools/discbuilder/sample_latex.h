#pragma once
// LaTeX book sources to readable chapter texts: sections become chapters, footnotes are gathered per
// chapter, markup is dropped or turned into plain marks. The texts come out HTML-ready: source
// characters '<', '>' and '&' are escaped; headings are wrapped in <b>..</b>. Lines end with '\n'.

#include <string>
#include <string_view>
#include <vector>

namespace tavorin::disc {

struct LatexSection {
    std::string title;                  // plain text, UTF-8 (not escaped)
    std::string text;                   // HTML-ready, UTF-8
    std::vector<std::string> footnotes; // HTML-ready, UTF-8, numbered from 1 in the text as "(n)"
};

// Converts one or more files' worth of source, in order. Text before the first \chapter or \section
// is dropped (title pages, preambles); a \chapter's own text before its first \section becomes a
// section titled after the chapter. Empty sections are left out.
std::vector<LatexSection> latexToSections(std::string_view source);

// Inline conversion of a fragment (no sectioning): what a title or a footnote becomes.
std::string latexToText(std::string_view fragment);

} // namespace tavorin::disc
