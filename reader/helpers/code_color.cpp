/*
 * Splits a colour number into its base-256 digits and writes them as a style-sheet text; the text
 * overload only parses and then hands over to the numeric one.
 */
#include "reader/helpers/code_color.h"

#include "reader/helpers/text.h"

#include <cmath>

namespace tavorin {

std::string code_color(double number) {
    // Far beyond any colour; the bound keeps the whole-number arithmetic exact and defined.
    constexpr double kLimit = 1e15;
    // NaN would pass both limit checks, and casting it to an integer is undefined.
    if (std::isnan(number)) number = 0;
    if (number > kLimit) number = kLimit;
    if (number < -kLimit) number = -kLimit;
    const long long n = static_cast<long long>(std::trunc(number));

    // 12702173 gives red 221 and t = 49617, which splits into green 209 and blue 193.
    long long red = n, green = 0, blue = 0;
    if (n > 255) {
        red = n % 256;
        const long long t = n / 256;
        if (t <= 255) {
            green = t;
        } else {
            green = t % 256;
            blue = t / 256;
        }
    }
    return "RGB(" + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + ")";
}

std::string code_color(std::string_view text) {
    return code_color(val(text));
}

} // namespace tavorin
