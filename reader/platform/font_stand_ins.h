#pragma once
// Installed fonts standing in for the Windows font families that pages and settings name.

#include <functional>
#include <string>
#include <vector>

namespace tavorin {

// Windows font families that pages and settings name. Where one is not installed, the first installed
// font of its kind stands in for it, so that the HTML engine does not fall back letter by letter
// through the system's fonts (several times slower on long pages).
struct FontStandIn {
    std::string family;
    std::string standIn;
};
std::vector<FontStandIn> fontStandIns(const std::function<bool(const std::string&)>& installed);

// A fontconfig file that includes the system's file and maps each family to its stand-in, bound
// strongly so that the engine takes the stand-in as the family itself.
std::string fontConfigText(const std::string& systemFile, const std::vector<FontStandIn>& standIns);

// Lets installed fonts stand in for the Windows families the pages name (see fontStandIns, through
// fontconfig), for this process and the engine's processes. Call once before the application object is made.
void installFontStandIns();

} // namespace tavorin
