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

CivilTime civilFromSerial(double serial);
double serialFromCivil(const CivilTime& t);
// The current local time as a serial date.
double serialNow();
// "12/22/2026 1:33:07 AM"; the date alone when the time is midnight, the time
// alone when the date is the zero day.
std::string formatSerial(double serial);

} // namespace host
