#pragma once
// Where a page body is cut for the piece the reading view shows first.

#include <cstddef>
#include <string_view>

namespace tavorin {

// A body with at most this many characters of text is put in at once: the engine lays it out in
// about 50 ms, and pieces would only add their own frame to that.
constexpr size_t kOneStepChars = 60000;

// The end of the first piece of a body's HTML: just after the first blank that follows at least
// textChars characters of text and stands outside markup (tags, comments, character references and
// the insides of script and style). html.size() when there is no such blank.
size_t firstPieceEnd(std::u16string_view html, size_t textChars);

// The same cut, with the characters of text that stand before it (as the document counts them: a
// line end of CR and LF is one).
struct TextCut {
    size_t at = 0;
    size_t text = 0;
};
TextCut cutAfterText(std::u16string_view html, size_t textChars);
// The cut just before text character textChars (outside markup); the end when there is none.
TextCut cutAtText(std::u16string_view html, size_t textChars);

// The start tags of the elements still open at a cut, outermost first: what a piece of the body that
// starts there is put in, to be laid out as it is in the whole body. Void elements, closed elements and
// markup that holds no elements (comments, scripts, styles) leave none; a paragraph ends at the next
// paragraph's start.
std::u16string openElementsAt(std::u16string_view html, size_t at);

// Characters of text that fill the reading view at least twice over, for a view of width x height
// device pixels at the given zoom (small fonts assumed); at least 4,096 and at most 65,536.
size_t firstPieceChars(int width, int height, double zoom);

} // namespace tavorin
