#pragma once
// The page of one full-text search result: the book header with a small cover, the chapter title,
// the text with the searched words highlighted and an anchor at the first hit, and the footnotes.
//
// Chapter texts are HTML. Only text content is searched, highlighted and marked: tags, character
// references and the markup this page adds are left whole, so the page's markup survives any term.

#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tavorin::resultpage {

inline constexpr std::string_view kAnchor = "<A name=\"TOP\"> </A>";
inline constexpr std::string_view kMarkOpen = "<span style=\"background-color: yellow;\"><b>";
inline constexpr std::string_view kMarkClose = "</b></span>";

// Where the anchor goes (1-based: it is inserted before this character): the first match of the
// positioning string in the text content (with the comparison the string asks for), moved back to the
// nearest blank before it (itself when it is a blank; unchanged when there is none); 1 when the string
// does not occur.
size_t anchorPosition(std::string_view text, std::string_view positioning);

// The chapter text with the anchor inserted and the highlighting of the option group's current value:
// 2 highlights the query's phrase, any other value each word of WORD_HTML in turn, each match from its
// first letter to the marks after its last, compared as the query's term asks.
std::string markText(std::string_view text, const fulltext::Query& query, int optionValue);

// Every carriage return of the text content followed by "<BR>".
std::string breakLines(std::string_view html);

// The page body for the chapter table's current record. The book table is left on the chapter's
// book (at its end when the code is not there). baseUrl as read_book takes it.
// Throws UnreadableChapter (catalogue.h) when the chapter's text cannot be read or is too long to show.
std::string resultPageBody(BookTable& books, const ChapterTable& chapters, const fulltext::Query& query,
                           int optionValue, std::string_view baseUrl);

// The whole page text (pageText of header and that body), built in one piece: one copy of the chapter
// text besides the page itself.
std::string resultPageText(std::string_view header, BookTable& books, const ChapterTable& chapters,
                           const fulltext::Query& query, int optionValue, std::string_view baseUrl);

} // namespace tavorin::resultpage
