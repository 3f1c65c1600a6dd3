// FormatNumber, FormatCurrency, FormatPercent and FormatDateTime, in the
// default locale's conventions (English, United States): two decimals, "."
// and ",", "$" before the amount, a negative amount of money in parentheses.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/builtins/support.h"
#include "host/date_serial.h"

namespace host::builtins {
namespace {

constexpr int32_t kUseDefault = -2;

struct NumberStyle {
    int digits = 2;
    bool leadingDigit = true;
    bool parentheses = false;
    bool grouping = true;
};

// A tristate argument (vbTrue, vbFalse, vbUseDefault); anything else non-zero reads as true.
bool tristateArg(const Args& a, size_t i, bool fallback)
{
    if (!given(a, i) || a[i].isEmpty()) return fallback;
    int32_t n = a[i].toLong();
    return n == kUseDefault ? fallback : n != 0;
}

NumberStyle styleArgs(const Args& a, bool parenthesesByDefault)
{
    NumberStyle style;
    if (given(a, 1) && !a[1].isEmpty()) {
        int32_t digits = a[1].toLong();
        if (digits > 20) throw scriptError(kErrInvalidCall);
        if (digits >= 0) style.digits = digits; // a negative count is the default
    }
    style.leadingDigit = tristateArg(a, 2, true);
    style.parentheses = tristateArg(a, 3, parenthesesByDefault);
    style.grouping = tristateArg(a, 4, true);
    return style;
}

// The number to format: numbers, Booleans and Empty, and text that reads as a number.
double numberArg(const Value& v)
{
    switch (v.type()) {
    case VarType::Null:
    case VarType::Date:
    case VarType::Object: throw scriptError(kErrTypeMismatch);
    default: return v.toDouble();
    }
}

// The magnitude's decimal digits, rounded half away from zero at `digits`
// places, from its shortest 15-digit form: whole part and fraction.
void decimalParts(double magnitude, int digits, std::string& whole, std::string& fraction)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    // d.dddddddddddddde[+-]XX
    std::string mantissa;
    for (const char* p = buffer; *p && *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // Place the point: digits of mantissa before it = exponent + 1.
    int pointAt = exponent + 1;
    std::string all = mantissa;
    if (pointAt <= 0) {
        all = std::string(size_t(-pointAt), '0') + all;
        pointAt = 0;
    }
    if (int(all.size()) < pointAt + digits + 1) all.append(size_t(pointAt + digits + 1 - int(all.size())), '0');
    // Round at pointAt + digits.
    size_t keep = size_t(pointAt + digits);
    bool up = all[keep] >= '5';
    all.resize(keep);
    if (up) {
        int i = int(keep) - 1;
        for (; i >= 0; --i) {
            if (all[size_t(i)] == '9') all[size_t(i)] = '0';
            else {
                ++all[size_t(i)];
                break;
            }
        }
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++pointAt;
        }
    }
    whole = all.substr(0, size_t(pointAt));
    fraction = all.substr(size_t(pointAt));
    size_t nonZero = whole.find_first_not_of('0');
    whole = nonZero == std::string::npos ? std::string() : whole.substr(nonZero);
}

// The number's text by style, with a prefix ("$") and a suffix ("%").
std::u16string formatted(double d, const NumberStyle& style, const char* prefix, const char* suffix)
{
    // Infinity and NaN (from an automation object, or a percentage past the
    // largest Double) have no digits to show.
    if (!std::isfinite(d)) throw scriptError(kErrOverflow);
    std::string whole, fraction;
    decimalParts(std::fabs(d), style.digits, whole, fraction);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (style.grouping && i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    if (grouped.empty() && (style.leadingDigit || fraction.empty())) grouped = "0";
    // The currency sign goes inside the sign or parentheses, the percent sign after them.
    std::string body = prefix + grouped + (fraction.empty() ? "" : "." + fraction);
    if (d < 0) body = style.parentheses ? "(" + body + ")" : "-" + body;
    return u16(body + suffix);
}

Value formatNumber(const Args& a, BuiltinState&)
{
    double d = numberArg(a[0]);
    return Value::string(formatted(d, styleArgs(a, false), "", ""));
}

Value formatCurrency(const Args& a, BuiltinState&)
{
    double d = numberArg(a[0]);
    return Value::string(formatted(d, styleArgs(a, true), "$", ""));
}

Value formatPercent(const Args& a, BuiltinState&)
{
    double d = numberArg(a[0]);
    return Value::string(formatted(d * 100, styleArgs(a, false), "", "%"));
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// vbGeneralDate 0, vbLongDate 1, vbShortDate 2, vbLongTime 3, vbShortTime 4.
Value formatDateTime(const Args& a, BuiltinState&)
{
    int32_t format = given(a, 1) ? a[1].toLong() : 0;
    if (format < 0 || format > 4) throw scriptError(kErrInvalidCall);
    if (a[0].isNull()) throw scriptError(kErrTypeMismatch);
    double serial = dateArg(a[0]);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    CivilTime t = civilFromSerial(serial);
    char text[96];
    switch (format) {
    case 1:
        std::snprintf(text, sizeof text, "%s, %s %d, %d", kDayNames[weekdayOf(serial, 1) - 1], kMonthNames[t.month - 1],
                      t.day, t.year);
        break;
    case 2: std::snprintf(text, sizeof text, "%d/%d/%d", t.month, t.day, t.year); break;
    case 3:
        std::snprintf(text, sizeof text, "%d:%02d:%02d %s", t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute, t.second,
                      t.hour < 12 ? "AM" : "PM");
        break;
    case 4: std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute); break;
    default: return Value::string(dateText(serial));
    }
    return Value::string(u16(text));
}

const Entry kEntries[] = {
    {u"formatnumber", 1, 5, formatNumber},
    {u"formatcurrency", 1, 5, formatCurrency},
    {u"formatpercent", 1, 5, formatPercent},
    {u"formatdatetime", 1, 2, formatDateTime},
};

} // namespace

std::span<const Entry> formatFunctions() { return kEntries; }

} // namespace host::builtins
