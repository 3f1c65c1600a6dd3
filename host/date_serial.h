/*
 * Dates as the dialect keeps them: a double counting days from 30 December
 * 1899, its fraction the time of day. Negative values count back from that
 * day, their fraction still running forward into the day.
 */
#pragma once

#include <string>

namespace host {

struct CivilTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// The dates the dialect holds: 1 January 100 to 31 December 9999, 23:59:59.
constexpr double kFirstSerial = -657434.0;
constexpr double kLastSerial = 2958465.0 + 86399.0 / 86400.0;
inline bool inDateRange(double serial) { return serial >= kFirstSerial && serial <= kLastSerial; }

CivilTime civilFromSerial(double serial);
double serialFromCivil(const CivilTime& t);
// The current local time as a serial date.
double serialNow();
// "12/22/2026 1:33:07 AM"; the date alone when the time is midnight, the time
// alone when the date is the zero day.
std::string formatSerial(double serial);

} // namespace host
