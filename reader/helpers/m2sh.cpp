#include "reader/helpers/m2sh.h"

#include "reader/helpers/text.h"

#include <ctime>

namespace tavorin {

namespace {

struct MonthStart {
    int gregorianMonth;
    int startDay;
};

// Solar month 1..12: the Gregorian month and day on which it begins in an ordinary year.
constexpr MonthStart kSolarMonthStart[12] = {{3, 21}, {4, 21},  {5, 22},  {6, 22},  {7, 23}, {8, 23},
                                             {9, 23}, {10, 23}, {11, 22}, {12, 22}, {1, 21}, {2, 20}};

// By Gregorian month 1..12: days the solar month under way on the 1st has already run.
constexpr int kCarryOver[12] = {10, 11, 9, 11, 10, 10, 9, 9, 9, 8, 9, 9};

bool divisibleBy4(int n) {
    return n % 4 == 0;
}

} // namespace

std::string m2sh(int y, int m, int d) {
    if (y <= 0 || m < 1 || m > 12 || d < 1 || d > 31) return std::string(10, ' ');

    // Century years are no exception: divisibility by 4 is the whole rule.
    const bool leap = (divisibleBy4(y) && m > 2) || (divisibleBy4(y - 1) && m <= 2);
    const int shift = leap ? 1 : 0;
    auto start = [&](int solarMonth) { return kSolarMonthStart[solarMonth - 1].startDay - shift; };

    const int year = (m <= 2 || (m == 3 && d < start(1))) ? y - 622 : y - 621;

    int month = 1;
    while (kSolarMonthStart[month - 1].gregorianMonth != m)
        ++month;
    int day;
    if (d < start(month)) {
        day = d + kCarryOver[m - 1] + shift;
        month = month == 1 ? 12 : month - 1;
    } else {
        day = d - start(month) + 1;
    }
    return s_p(year, 4) + "/" + s_p(month, 2) + "/" + s_p(day, 2);
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::string m2shToday() {
    const std::tm local = localNow();
    return m2sh(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

} // namespace tavorin
