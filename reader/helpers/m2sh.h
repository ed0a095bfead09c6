#pragma once
// Gregorian to Iranian solar date by the reader's table method (a four-year leap rule, not the
// astronomical calendar): the date stamp of the error log, of `tar` and of saved notes files.

#include <ctime>
#include <string>

namespace tavorin {

// "yyyy/mm/dd" in exactly 10 characters, each part right-aligned with blanks ("1387/ 1/ 5").
// An empty date (y <= 0), or a month or day outside the calendar, gives 10 blanks; the caller that
// passed it shows the transient notice.
std::string m2sh(int y, int m, int d);

// The local date and time now.
std::tm localNow();

// Today's local date through m2sh.
std::string m2shToday();

} // namespace tavorin
