/*
 * Dates and times read from text the way the default locale (English,
 * United States) writes them, as CDate, IsDate and the date functions read
 * them: month before day, two-digit years as 1950 to 2049, month and day
 * names in full or in three letters, a time with colons or with AM/PM.
 */
#pragma once

#include <string_view>

namespace host::builtins {

// A year written with two digits (0 to 99), as the platform's default
// window reads it: 1950 to 2049.
inline int twoDigitYear(int year) { return year < 50 ? 2000 + year : 1900 + year; }

// "1/2/2003", "2003-01-02", "January 2, 2003", "2 Jan 2003", "1:02:03 PM",
// "13:30", "1/2/2003 10:00": the serial date; false for anything else (a
// number alone included).
bool parseDateText(std::u16string_view text, double& serial);

} // namespace host::builtins
