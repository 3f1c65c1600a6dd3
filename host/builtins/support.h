/*
 * What the families of built-in functions share: the shape of a table entry
 * (a name, the number of arguments it takes, the function), the reading of
 * arguments every family does, and one function per family that lists its
 * entries. table.cpp gathers the lists into the one table that calls are
 * looked up in.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/builtins.h"
#include "host/builtins/date_text.h"
#include "host/script_error.h"
#include "host/value.h"

namespace host::builtins {

using Args = std::vector<Value>;
using Function = Value (*)(const Args&, BuiltinState&);

struct Entry {
    std::u16string_view name; // folded
    uint8_t minArgs, maxArgs;
    Function run;
    // Whether the function looks at objects themselves (IsObject, TypeName
    // ...); every other one is given an object's default value.
    bool takesObjects = false;
};

std::span<const Entry> stringFunctions();
std::span<const Entry> mathFunctions();
std::span<const Entry> conversionFunctions();
std::span<const Entry> dateFunctions();
std::span<const Entry> formatFunctions();
std::span<const Entry> testFunctions();

// An argument left out inside the list, as in FormatNumber(x, , 0): the
// automation convention, an Error value DISP_E_PARAMNOTFOUND. Left-out
// arguments at the end are dropped before the function sees them.
constexpr int32_t kMissingArgument = int32_t(0x80020004);
inline bool isMissing(const Value& v) { return v.type() == VarType::Error && v.intRaw() == kMissingArgument; }

// Whether optional argument i was given.
inline bool given(const Args& a, size_t i) { return i < a.size() && !isMissing(a[i]); }

// The compare argument of InStr, StrComp, Replace, Split, Filter: 0 binary, 1 text; anything else is error 5.
bool textCompareArg(const Args& a, size_t i);

// Folding for text comparison, on the characters the dialect's default locale folds.
char16_t upperChar(char16_t c);
char16_t lowerChar(char16_t c);
std::u16string upperText(std::u16string s);
std::u16string lowerText(std::u16string s);

// A date argument: a Date, a number of days, or text that reads as a date
// (13 otherwise, a number in text included).
double dateArg(const Value& v);

// The serial of a date checked against the range the dialect holds (6 Overflow otherwise).
Value dateResult(double serial);

// Text of a date with the locale's short date and long time (as CStr gives it).
std::u16string dateText(double serial);

// Dates on a line: a serial's negative days keep their time running forward,
// so -1.25 is 6 in the morning of 29 December 1899, the point -0.75.
double linearFromSerial(double serial);
double serialFromLinear(double linear);

// The day of the week, 1 for firstDay .. 7.
int weekdayOf(double serial, int firstDay);
// firstdayofweek: 0 means the system's (Sunday), 1..7 a day; anything else error 5.
int firstDayArg(const Args& a, size_t i);

} // namespace host::builtins
