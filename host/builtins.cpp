// The built-in functions and constants.
#include "host/builtins.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "host/date_serial.h"
#include "host/script_error.h"
#include "platform/codepage/codepage.h"

namespace host {
namespace {

using Args = std::vector<Value>;

struct Builtin {
    size_t minArgs, maxArgs;
    std::function<Value(const Args&, RandomState&)> run;
};

int32_t longArg(const Value& v) { return v.toLong(); }

std::u16string textArg(const Value& v) { return v.toString(); }

char16_t upper(char16_t c)
{
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
    if (c == 0xFF) return 0x178;
    return c;
}

char16_t lower(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    if (c == 0x178) return 0xFF;
    return c;
}

std::u16string mapped(std::u16string s, char16_t (*f)(char16_t))
{
    for (char16_t& c : s) c = f(c);
    return s;
}

// Int and Fix keep the type of a whole number and round a Double down or
// toward zero.
Value wholePart(const Value& v, bool floor)
{
    switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean:
    case VarType::Integer: return Value::integer(int16_t(v.intRaw()));
    case VarType::Long: return v;
    case VarType::Date: return Value::date(floor ? std::floor(v.doubleRaw()) : std::trunc(v.doubleRaw()));
    default: {
        double d = v.toDouble();
        return Value::dbl(floor ? std::floor(d) : std::trunc(d));
    }
    }
}

Value absolute(const Value& v)
{
    switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean:
    case VarType::Integer:
        return v.intRaw() == -32768 ? Value::longValue(32768) : Value::integer(int16_t(std::abs(v.intRaw())));
    case VarType::Long: return v.intRaw() == INT32_MIN ? Value::dbl(2147483648.0) : Value::longValue(std::abs(v.intRaw()));
    case VarType::Date: return Value::date(std::fabs(v.doubleRaw()));
    default: return Value::dbl(std::fabs(v.toDouble()));
    }
}

double dateArg(const Value& v)
{
    if (v.type() == VarType::Date) return v.doubleRaw();
    if (v.isString()) {
        double d;
        if (!parseNumber(v.stringRaw(), d)) throw scriptError(kErrTypeMismatch);
        return d;
    }
    return v.toDouble();
}

Value datePart(const Value& v, int CivilTime::*field)
{
    if (v.isNull()) return v;
    double serial = dateArg(v);
    if (!inDateRange(serial)) throw scriptError(kErrOverflow);
    return Value::integer(int16_t(civilFromSerial(serial).*field));
}

// The generator of the dialect: a 24-bit linear congruential sequence.
double nextRandom(RandomState& r)
{
    r.seed = (r.seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    r.last = double(r.seed) / 16777216.0;
    return r.last;
}

uint32_t bitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

Value random(const Args& a, RandomState& r)
{
    if (!a.empty()) {
        double n = a[0].toDouble();
        if (n == 0) return Value::dbl(r.last);
        if (n < 0) {
            uint32_t bits = bitsOf(float(n));
            r.seed = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
    }
    return Value::dbl(nextRandom(r));
}

Value randomize(const Args& a, RandomState& r)
{
    double n;
    if (a.empty()) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        n = double(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 86400000000LL) / 1e6;
    } else {
        n = a[0].toDouble();
    }
    uint32_t bits = bitsOf(float(n));
    r.seed = (r.seed & 0xFF) | (((bits >> 16) ^ (bits & 0xFFFF)) << 8 & 0xFFFF00u);
    return Value();
}

Value hexText(const Value& v)
{
    if (v.isNull()) return v;
    uint32_t n;
    if (v.type() == VarType::Integer || v.type() == VarType::Boolean || v.isEmpty())
        n = uint16_t(v.intRaw());
    else
        n = uint32_t(v.toLong());
    char text[16];
    std::snprintf(text, sizeof text, "%X", n);
    return Value::string(u16(text));
}

Value inString(const Args& a)
{
    size_t first = a.size() >= 3 ? 1 : 0;
    int32_t start = 1;
    if (first == 1) {
        if (a[0].isNull()) throw scriptError(kErrInvalidUseOfNull);
        start = longArg(a[0]);
        if (start < 1) throw scriptError(kErrInvalidCall);
    }
    if (a[first].isNull() || a[first + 1].isNull()) return Value::null();
    std::u16string haystack = textArg(a[first]), needle = textArg(a[first + 1]);
    if (a.size() == 4 && longArg(a[3]) == 1) {
        haystack = mapped(haystack, lower);
        needle = mapped(needle, lower);
    }
    if (size_t(start) > haystack.size()) return Value::longValue(0);
    if (needle.empty()) return Value::longValue(start);
    size_t at = haystack.find(needle, size_t(start) - 1);
    return Value::longValue(at == std::u16string::npos ? 0 : int32_t(at) + 1);
}

Value replaceText(const Args& a)
{
    for (size_t i = 0; i < 3; ++i)
        if (a[i].isNull()) return Value::null();
    std::u16string text = textArg(a[0]), find = textArg(a[1]), with = textArg(a[2]);
    int32_t start = a.size() > 3 ? longArg(a[3]) : 1;
    int32_t count = a.size() > 4 ? longArg(a[4]) : -1;
    if (start < 1 || count < -1) throw scriptError(kErrInvalidCall);
    bool textCompare = a.size() > 5 && longArg(a[5]) == 1;
    // The result begins at start, as the dialect has it.
    text = size_t(start) > text.size() ? std::u16string() : text.substr(size_t(start) - 1);
    if (find.empty() || count == 0) return Value::string(text);
    std::u16string haystack = textCompare ? mapped(text, lower) : text;
    std::u16string needle = textCompare ? mapped(find, lower) : find;
    std::u16string out;
    size_t pos = 0;
    for (int32_t done = 0; count < 0 || done < count; ++done) {
        size_t at = haystack.find(needle, pos);
        if (at == std::u16string::npos) break;
        out += text.substr(pos, at - pos);
        out += with;
        pos = at + needle.size();
    }
    out += text.substr(pos);
    return Value::string(std::move(out));
}

Value middle(const Args& a)
{
    if (a[0].isNull()) return a[0];
    std::u16string text = textArg(a[0]);
    int32_t start = longArg(a[1]);
    if (start < 1) throw scriptError(kErrInvalidCall);
    int32_t length = a.size() > 2 ? longArg(a[2]) : INT32_MAX;
    if (length < 0) throw scriptError(kErrInvalidCall);
    if (size_t(start) > text.size()) return Value::string({});
    return Value::string(text.substr(size_t(start) - 1, size_t(length)));
}

Value side(const Args& a, bool left)
{
    if (a[0].isNull()) return a[0];
    std::u16string text = textArg(a[0]);
    int32_t n = longArg(a[1]);
    if (n < 0) throw scriptError(kErrInvalidCall);
    size_t count = std::min(size_t(n), text.size());
    return Value::string(left ? text.substr(0, count) : text.substr(text.size() - count));
}

Value rgb(const Args& a)
{
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = longArg(a[i]);
        if (parts[i] < 0) throw scriptError(kErrInvalidCall);
        if (parts[i] > 255) parts[i] = 255;
    }
    return Value::longValue(parts[0] | parts[1] << 8 | parts[2] << 16);
}

bool isNumeric(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Boolean: return true;
    case VarType::String: {
        double d;
        return parseNumber(v.stringRaw(), d);
    }
    default: return false;
    }
}

Value math(const Value& v, double (*f)(double))
{
    if (v.isNull()) return v;
    double d = f(v.toDouble());
    if (!std::isfinite(d)) throw scriptError(kErrInvalidCall);
    return Value::dbl(d);
}

const std::unordered_map<std::u16string, Builtin>& table()
{
    using R = RandomState;
    static const std::unordered_map<std::u16string, Builtin> kTable = {
        {u"rgb", {3, 3, [](const Args& a, R&) { return rgb(a); }}},
        {u"cint", {1, 1, [](const Args& a, R&) { return Value::integer(a[0].toInteger()); }}},
        {u"clng", {1, 1, [](const Args& a, R&) { return Value::longValue(a[0].toLong()); }}},
        {u"cdbl", {1, 1, [](const Args& a, R&) { return Value::dbl(a[0].toDouble()); }}},
        {u"cstr", {1, 1, [](const Args& a, R&) { return Value::string(a[0].toString()); }}},
        {u"cbool", {1, 1, [](const Args& a, R&) { return Value::boolean(a[0].toBool()); }}},
        {u"int", {1, 1, [](const Args& a, R&) { return wholePart(a[0], true); }}},
        {u"fix", {1, 1, [](const Args& a, R&) { return wholePart(a[0], false); }}},
        {u"abs", {1, 1, [](const Args& a, R&) { return absolute(a[0]); }}},
        {u"sin", {1, 1, [](const Args& a, R&) { return math(a[0], [](double d) { return std::sin(d); }); }}},
        {u"cos", {1, 1, [](const Args& a, R&) { return math(a[0], [](double d) { return std::cos(d); }); }}},
        {u"atn", {1, 1, [](const Args& a, R&) { return math(a[0], [](double d) { return std::atan(d); }); }}},
        {u"sqr", {1, 1, [](const Args& a, R&) { return math(a[0], [](double d) { return d < 0 ? NAN : std::sqrt(d); }); }}},
        {u"len", {1, 1, [](const Args& a, R&) {
             return a[0].isNull() ? a[0] : Value::longValue(int32_t(textArg(a[0]).size()));
         }}},
        {u"left", {2, 2, [](const Args& a, R&) { return side(a, true); }}},
        {u"right", {2, 2, [](const Args& a, R&) { return side(a, false); }}},
        {u"mid", {2, 3, [](const Args& a, R&) { return middle(a); }}},
        {u"instr", {2, 4, [](const Args& a, R&) { return inString(a); }}},
        {u"ucase", {1, 1, [](const Args& a, R&) { return a[0].isNull() ? a[0] : Value::string(mapped(textArg(a[0]), upper)); }}},
        {u"lcase", {1, 1, [](const Args& a, R&) { return a[0].isNull() ? a[0] : Value::string(mapped(textArg(a[0]), lower)); }}},
        {u"trim", {1, 1, [](const Args& a, R&) {
             if (a[0].isNull()) return a[0];
             std::u16string s = textArg(a[0]);
             size_t b = s.find_first_not_of(u' ');
             if (b == std::u16string::npos) return Value::string({});
             return Value::string(s.substr(b, s.find_last_not_of(u' ') - b + 1));
         }}},
        {u"replace", {3, 6, [](const Args& a, R&) { return replaceText(a); }}},
        {u"chr", {1, 1, [](const Args& a, R&) {
             int32_t n = longArg(a[0]);
             if (n < 0 || n > 255) throw scriptError(kErrInvalidCall);
             return Value::string(std::u16string(1, codepage::unicodeOf(uint8_t(n))));
         }}},
        {u"asc", {1, 1, [](const Args& a, R&) {
             std::u16string s = textArg(a[0]);
             if (s.empty()) throw scriptError(kErrInvalidCall);
             return Value::integer(int16_t(uint8_t(codepage::ansiOf(s[0]))));
         }}},
        {u"hex", {1, 1, [](const Args& a, R&) { return hexText(a[0]); }}},
        {u"now", {0, 0, [](const Args&, R&) { return Value::date(serialNow()); }}},
        {u"date", {0, 0, [](const Args&, R&) { return Value::date(std::floor(serialNow())); }}},
        {u"time", {0, 0, [](const Args&, R&) {
             double now = serialNow();
             return Value::date(now - std::floor(now));
         }}},
        {u"year", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::year); }}},
        {u"month", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::month); }}},
        {u"day", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::day); }}},
        {u"hour", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::hour); }}},
        {u"minute", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::minute); }}},
        {u"second", {1, 1, [](const Args& a, R&) { return datePart(a[0], &CivilTime::second); }}},
        {u"rnd", {0, 1, [](const Args& a, R& r) { return random(a, r); }}},
        {u"randomize", {0, 1, [](const Args& a, R& r) { return randomize(a, r); }}},
        {u"isempty", {1, 1, [](const Args& a, R&) { return Value::boolean(a[0].isEmpty()); }}},
        {u"isnumeric", {1, 1, [](const Args& a, R&) { return Value::boolean(isNumeric(a[0])); }}},
        {u"typename", {1, 1, [](const Args& a, R&) { return Value::string(typeName(a[0])); }}},
    };
    return kTable;
}

} // namespace

bool isBuiltinFunction(const std::u16string& folded) { return table().count(folded) != 0; }

Value callBuiltin(const std::u16string& folded, const std::vector<Value>& args, RandomState& random)
{
    const Builtin& b = table().at(folded);
    if (args.size() < b.minArgs || args.size() > b.maxArgs) throw scriptError(kErrWrongArgumentCount, toUtf8(folded));
    return b.run(args, random);
}

bool builtinConstant(const std::u16string& folded, Value& out)
{
    if (folded == u"vbcrlf") out = Value::string(u"\r\n");
    else if (folded == u"vblf") out = Value::string(u"\n");
    else if (folded == u"vbcr") out = Value::string(u"\r");
    else if (folded == u"vbtab") out = Value::string(u"\t");
    else return false;
    return true;
}

} // namespace host
