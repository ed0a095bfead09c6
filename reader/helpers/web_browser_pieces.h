#pragma once
// The script of the reading view that shows a page in pieces (see web_browser_pieces.cpp).

namespace tavorin {

extern const char* const kPiecesScript;

} // namespace tavorin
