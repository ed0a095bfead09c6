/*
 * Compares m2sh with fixed solar dates around month, year and leap-day boundaries, checks the
 * blank result for impossible dates, and ties m2shToday to the same conversion.
 */
#include "reader/helpers/m2sh.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tavorin;

TEST(M2sh, TableMethodEdgeCases) {
    struct Case {
        int y, m, d;
        const char* solar;
    };
    // 2008 is divisible by 4, so from March on its start days move one earlier: December 20 lies
    // before the 21st and gives 20 + 9 + 1 = day 30 of month 9. 2100 follows the same rule, hence
    // its March 20 opens the solar year.
    const Case cases[] = {
        {2007, 3, 20, "1385/12/29"},
        {2007, 3, 21, "1386/ 1/ 1"},
        {2005, 6, 15, "1384/ 3/25"},
        {2008, 2, 29, "1386/12/10"},
        {2008, 3, 1, "1386/12/11"},
        {2008, 3, 19, "1386/12/29"},
        {2008, 3, 20, "1387/ 1/ 1"},
        {2008, 12, 20, "1387/ 9/30"},
        {2008, 12, 21, "1387/10/ 1"},
        {2009, 2, 28, "1387/12/10"},
        {2009, 3, 1, "1387/12/10"},
        {2009, 3, 20, "1387/12/29"},
        {2009, 3, 21, "1388/ 1/ 1"},
        {2100, 3, 20, "1479/ 1/ 1"},
        // The day before each solar month starts, and its first day, in an ordinary year.
        {2007, 4, 20, "1386/ 1/31"},
        {2007, 4, 21, "1386/ 2/ 1"},
        {2007, 10, 22, "1386/ 7/30"},
        {2007, 10, 23, "1386/ 8/ 1"},
        {2007, 1, 20, "1385/10/30"},
        {2007, 1, 21, "1385/11/ 1"},
        {2007, 2, 19, "1385/11/30"},
        {2007, 2, 20, "1385/12/ 1"},
        {2007, 1, 1, "1385/10/11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m2sh(c.y, c.m, c.d), c.solar) << c.y << "-" << c.m << "-" << c.d;
}

TEST(M2sh, EmptyOrImpossibleDateGivesTenBlanks) {
    // Zero and negative years, months 13 and 0, and day 0: one value out of range is enough for
    // the blanks.
    for (auto [y, m, d] : {std::tuple{0, 0, 0}, {-5, 3, 1}, {2008, 13, 1}, {2008, 0, 1}, {2008, 5, 0}})
        EXPECT_EQ(m2sh(y, m, d), std::string(10, ' '));
}

TEST(M2sh, TodayIsTheConversionOfTheLocalDate) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
#ifdef _WIN32
    // The Windows function takes the result first, the POSIX one takes it last.
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    const std::string today = m2shToday();
    // Around midnight the two calls may see different days: the shape is what must hold then.
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '/');
    EXPECT_EQ(today[7], '/');
    if (std::time(nullptr) / 86400 == now / 86400) {
        EXPECT_EQ(today, m2sh(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
    }
}
