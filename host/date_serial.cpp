// Serial dates to calendar dates and back (proleptic Gregorian calendar).
#include "host/date_serial.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace host {
namespace {

// Days from 1970-01-01 of a calendar date, and back (Howard Hinnant's method).
long daysFromCivil(long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(long(yoe) + era * 400 + (m <= 2));
}

const long kSerialZero = daysFromCivil(1899, 12, 30);

} // namespace

CivilTime civilFromSerial(double serial)
{
    CivilTime t;
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) return t;
    double whole = std::trunc(serial);
    double fraction = std::fabs(serial - whole);
    long seconds = std::lround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += serial < 0 ? -1 : 1;
    }
    civilFromDays(kSerialZero + long(whole), t.year, t.month, t.day);
    t.hour = int(seconds / 3600);
    t.minute = int(seconds / 60 % 60);
    t.second = int(seconds % 60);
    return t;
}

double serialFromCivil(const CivilTime& t)
{
    double days = double(daysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) - kSerialZero);
    double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    return days < 0 ? days - fraction : days + fraction;
}

double serialNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return serialFromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec});
}

std::string formatSerial(double serial)
{
    CivilTime t = civilFromSerial(serial);
    char text[64];
    std::string out;
    // The zero day alone reads as midnight.
    bool hasDate = std::trunc(serial) != 0;
    bool hasTime = serial != std::trunc(serial) || !hasDate;
    if (hasDate || !hasTime) {
        std::snprintf(text, sizeof text, "%d/%d/%d", t.month, t.day, t.year);
        out = text;
    }
    if (hasTime) {
        int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

} // namespace host
