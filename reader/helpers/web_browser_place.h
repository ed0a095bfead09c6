#pragma once
// The script of the reading view that finds and shows a place in a page (see web_browser_place.cpp).

namespace tavorin {

extern const char* const kPlaceScript;

} // namespace tavorin
