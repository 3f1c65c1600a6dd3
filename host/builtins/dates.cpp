// Dates: the clock, parts of a date, building dates from parts and from
// text, adding to them and counting between them, names of days and months.
#include <chrono>
#include <cmath>
#include <ctime>

#include "host/builtins/support.h"
#include "host/date_serial.h"

namespace host::builtins {

double dateArg(const Value& v)
{
    if (v.type() == VarType::Date) return v.doubleRaw();
    if (v.isString()) {
        // Text must read as a date; a number in text is no date (CDate alone takes it).
        double d;
        if (parseDateText(v.stringRaw(), d)) return d;
        throw scriptError(kErrTypeMismatch);
    }
    return v.toDouble();
}

Value dateResult(double serial)
{
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::date(serial);
}

std::u16string dateText(double serial) { return u16(formatSerial(serial)); }

int weekdayOf(double serial, int firstDay)
{
    // 30 December 1899 was a Saturday (7 counting from Sunday).
    long days = long(std::floor(linearFromSerial(serial)));
    int sundayBased = int(((days + 6) % 7 + 7) % 7) + 1;
    return (sundayBased - firstDay + 7) % 7 + 1;
}

int firstDayArg(const Args& a, size_t i)
{
    if (!given(a, i)) return 1;
    int32_t n = a[i].toLong();
    if (n < 0 || n > 7) throw scriptError(kErrInvalidCall);
    return n == 0 ? 1 : n;
}

double linearFromSerial(double serial)
{
    if (serial >= 0) return serial;
    double whole = std::trunc(serial);
    return whole + (whole - serial);
}

double serialFromLinear(double linear)
{
    double whole = std::floor(linear);
    double fraction = linear - whole;
    if (whole < 0 && fraction > 0) return whole - fraction;
    return linear;
}

namespace {

int firstWeekArg(const Args& a, size_t i)
{
    if (!given(a, i)) return 1;
    int32_t n = a[i].toLong();
    if (n < 0 || n > 3) throw scriptError(kErrInvalidCall);
    return n == 0 ? 1 : n;
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

double wholeDays(double serial) { return std::floor(linearFromSerial(serial)); }

double timeOfDay(double serial) { return std::fabs(serial - std::trunc(serial)); }

// A date from year, month and day, the month and day carried over into the
// years and months around them as DateSerial does; 5 outside the range.
double serialFromParts(double year, double month, double day)
{
    double months = year * 12 + (month - 1);
    double y = std::floor(months / 12);
    double m = months - y * 12 + 1;
    if (y < 100 || y > 9999) throw scriptError(kErrInvalidCall);
    double serial = serialFromCivil({int(y), int(m), 1, 0, 0, 0}) + (day - 1);
    if (!inDateRange(serial)) throw scriptError(kErrInvalidCall);
    return serial;
}

int daysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

Value datePartOf(const Value& v, int CivilTime::*field)
{
    if (v.isNull()) return v;
    double serial = dateArg(v);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::integer(int16_t(civilFromSerial(serial).*field));
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalArg(const Value& v)
{
    std::u16string s = lowerText(v.toString());
    if (s == u"yyyy") return Interval::Year;
    if (s == u"q") return Interval::Quarter;
    if (s == u"m") return Interval::Month;
    if (s == u"y") return Interval::DayOfYear;
    if (s == u"d") return Interval::Day;
    if (s == u"w") return Interval::Weekday;
    if (s == u"ww") return Interval::Week;
    if (s == u"h") return Interval::Hour;
    if (s == u"n") return Interval::Minute;
    if (s == u"s") return Interval::Second;
    throw scriptError(kErrInvalidCall);
}

double checkedSerial(double serial)
{
    if (!inDateRange(serial)) throw scriptError(kErrInvalidCall);
    return serial;
}

Value dateAdd(const Args& a, BuiltinState&)
{
    Interval interval = intervalArg(a[0]);
    double number = roundHalfEven(a[1].toDouble());
    if (a[2].isNull()) return a[2];
    double serial = dateArg(a[2]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    double linear = linearFromSerial(serial);
    switch (interval) {
    case Interval::Year:
    case Interval::Quarter:
    case Interval::Month: {
        double months = number * (interval == Interval::Year ? 12 : interval == Interval::Quarter ? 3 : 1);
        CivilTime t = civilFromSerial(serial);
        double total = t.year * 12.0 + (t.month - 1) + months;
        double y = std::floor(total / 12);
        int m = int(total - y * 12) + 1;
        if (y < 100 || y > 9999) throw scriptError(kErrInvalidCall);
        int day = std::min(t.day, daysInMonth(int(y), m));
        double whole = serialFromCivil({int(y), m, day, 0, 0, 0});
        return Value::date(checkedSerial(serialFromLinear(whole + (linear - std::floor(linear)))));
    }
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return Value::date(checkedSerial(serialFromLinear(linear + number)));
    case Interval::Week: return Value::date(checkedSerial(serialFromLinear(linear + number * 7)));
    case Interval::Hour: return Value::date(checkedSerial(serialFromLinear(linear + number / 24)));
    case Interval::Minute: return Value::date(checkedSerial(serialFromLinear(linear + number / 1440)));
    case Interval::Second: return Value::date(checkedSerial(serialFromLinear(linear + number / 86400)));
    }
    return Value();
}

// Seconds from the zero day, rounded as the clock shows them.
double secondsOf(double serial) { return std::nearbyint(linearFromSerial(serial) * 86400.0); }

double startOfWeek(double serial, int firstDay) { return wholeDays(serial) - (weekdayOf(serial, firstDay) - 1); }

Value dateDiff(const Args& a, BuiltinState&)
{
    Interval interval = intervalArg(a[0]);
    int firstDay = firstDayArg(a, 3);
    firstWeekArg(a, 4);
    if (a[1].isNull() || a[2].isNull()) return Value::null();
    double from = dateArg(a[1]), to = dateArg(a[2]);
    if (!inDateRange(from) || !inDateRange(to)) throw scriptError(kErrOverflow);
    CivilTime f = civilFromSerial(from), t = civilFromSerial(to);
    double n = 0;
    switch (interval) {
    case Interval::Year: n = t.year - f.year; break;
    case Interval::Quarter: n = (t.year * 4 + (t.month - 1) / 3) - (f.year * 4 + (f.month - 1) / 3); break;
    case Interval::Month: n = (t.year * 12 + t.month) - (f.year * 12 + f.month); break;
    case Interval::DayOfYear:
    case Interval::Day: n = wholeDays(to) - wholeDays(from); break;
    case Interval::Weekday: n = std::trunc((wholeDays(to) - wholeDays(from)) / 7); break;
    case Interval::Week: n = (startOfWeek(to, firstDay) - startOfWeek(from, firstDay)) / 7; break;
    case Interval::Hour: n = std::floor(secondsOf(to) / 3600) - std::floor(secondsOf(from) / 3600); break;
    case Interval::Minute: n = std::floor(secondsOf(to) / 60) - std::floor(secondsOf(from) / 60); break;
    case Interval::Second: n = secondsOf(to) - secondsOf(from); break;
    }
    if (n < -2147483648.0 || n > 2147483647.0) throw scriptError(kErrOverflow);
    return Value::longValue(int32_t(n));
}

// The first day of week 1 of a year, by firstDay and the first-week rule
// (1: the week of 1 January, 2: the first with four days of the year, 3:
// the first whole week).
double firstWeekStart(int year, int firstDay, int firstWeek)
{
    double jan1 = serialFromCivil({year, 1, 1, 0, 0, 0});
    double start = startOfWeek(jan1, firstDay);
    int daysInYear = int(start + 7 - jan1); // days of that week in the new year
    if (firstWeek == 2 && daysInYear < 4) start += 7;
    if (firstWeek == 3 && daysInYear < 7) start += 7;
    return start;
}

Value datePart(const Args& a, BuiltinState&)
{
    Interval interval = intervalArg(a[0]);
    int firstDay = firstDayArg(a, 2);
    int firstWeek = firstWeekArg(a, 3);
    if (a[1].isNull()) return a[1];
    double serial = dateArg(a[1]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    CivilTime t = civilFromSerial(serial);
    int n = 0;
    switch (interval) {
    case Interval::Year: n = t.year; break;
    case Interval::Quarter: n = (t.month - 1) / 3 + 1; break;
    case Interval::Month: n = t.month; break;
    case Interval::DayOfYear: n = int(wholeDays(serial) - serialFromCivil({t.year, 1, 1, 0, 0, 0})) + 1; break;
    case Interval::Day: n = t.day; break;
    case Interval::Weekday: n = weekdayOf(serial, firstDay); break;
    case Interval::Week: {
        // Days before the year's week 1 are in the last week of the year
        // before. Under the four-days rule the last days of December may be
        // in the next year's week 1 (its week has four days of January);
        // the whole-week rule's week 1 never starts in December, and the
        // week of 1 January counts on from 1 January of the date's year.
        double day = wholeDays(serial);
        double start = firstWeekStart(t.year, firstDay, firstWeek);
        if (day < start) start = firstWeekStart(t.year - 1, firstDay, firstWeek);
        n = int((day - start) / 7) + 1;
        if (firstWeek == 2 && t.year < 9999 && day >= firstWeekStart(t.year + 1, firstDay, firstWeek)) n = 1;
        break;
    }
    case Interval::Hour: n = t.hour; break;
    case Interval::Minute: n = t.minute; break;
    case Interval::Second: n = t.second; break;
    }
    return Value::integer(int16_t(n));
}

double partArg(const Value& v)
{
    return double(v.toInteger());
}

Value dateSerial(const Args& a, BuiltinState&)
{
    double year = partArg(a[0]), month = partArg(a[1]), day = partArg(a[2]);
    if (year >= 0 && year < 100) year = twoDigitYear(int(year));
    return Value::date(serialFromParts(year, month, day));
}

Value timeSerial(const Args& a, BuiltinState&)
{
    double seconds = partArg(a[0]) * 3600 + partArg(a[1]) * 60 + partArg(a[2]);
    return Value::date(checkedSerial(serialFromLinear(seconds / 86400.0)));
}

Value dateValue(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    double serial = dateArg(a[0]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::date(std::trunc(serial));
}

Value timeValue(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    double serial = dateArg(a[0]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::date(timeOfDay(serial));
}

Value weekday(const Args& a, BuiltinState&)
{
    int firstDay = firstDayArg(a, 1);
    if (a[0].isNull()) return a[0];
    double serial = dateArg(a[0]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::integer(int16_t(weekdayOf(serial, firstDay)));
}

std::u16string nameOf(const char* name, bool abbreviate)
{
    std::string s = name;
    return u16(abbreviate ? s.substr(0, 3) : s);
}

Value weekdayName(const Args& a, BuiltinState&)
{
    int32_t n = a[0].toLong();
    bool abbreviate = given(a, 1) && a[1].toBool();
    int firstDay = firstDayArg(a, 2);
    if (n < 1 || n > 7) throw scriptError(kErrInvalidCall);
    return Value::string(nameOf(kDayNames[(n - 1 + firstDay - 1) % 7], abbreviate));
}

Value monthName(const Args& a, BuiltinState&)
{
    int32_t n = a[0].toLong();
    bool abbreviate = given(a, 1) && a[1].toBool();
    if (n < 1 || n > 12) throw scriptError(kErrInvalidCall);
    return Value::string(nameOf(kMonthNames[n - 1], abbreviate));
}

// Seconds since midnight, to the hundredth, as the clock has them.
Value timer(const Args&, BuiltinState&)
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    double hundredths =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10) / 100.0;
    return Value::single(float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + hundredths));
}

const Entry kEntries[] = {
    {u"now", 0, 0, [](const Args&, BuiltinState&) { return Value::date(serialNow()); }},
    {u"date", 0, 0, [](const Args&, BuiltinState&) { return Value::date(std::floor(serialNow())); }},
    {u"time", 0, 0, [](const Args&, BuiltinState&) { return Value::date(timeOfDay(serialNow())); }},
    {u"timer", 0, 0, timer},
    {u"year", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::year); }},
    {u"month", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::month); }},
    {u"day", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::day); }},
    {u"hour", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::hour); }},
    {u"minute", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::minute); }},
    {u"second", 1, 1, [](const Args& a, BuiltinState&) { return datePartOf(a[0], &CivilTime::second); }},
    {u"dateadd", 3, 3, dateAdd},
    {u"datediff", 3, 5, dateDiff},
    {u"datepart", 2, 4, datePart},
    {u"dateserial", 3, 3, dateSerial},
    {u"timeserial", 3, 3, timeSerial},
    {u"datevalue", 1, 1, dateValue},
    {u"timevalue", 1, 1, timeValue},
    {u"weekday", 1, 2, weekday},
    {u"weekdayname", 1, 3, weekdayName},
    {u"monthname", 1, 2, monthName},
};

} // namespace

std::span<const Entry> dateFunctions() { return kEntries; }

} // namespace host::builtins
