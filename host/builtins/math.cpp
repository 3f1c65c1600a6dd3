// Numbers: whole parts, sign, rounding, the elementary functions, Hex and
// Oct, RGB, and the random generator.
#include <chrono>
#include <cmath>
#include <cstring>

#include "host/builtins/support.h"

namespace host::builtins {
namespace {

// Int and Fix keep the type of a number (a Boolean or Empty gives an
// Integer, text a Double) and round down or toward zero.
Value wholePart(const Value& v, bool floor)
{
    auto cut = [floor](double d) { return floor ? std::floor(d) : std::trunc(d); };
    switch (v.type()) {
    case VarType::Null:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean: return Value::integer(int16_t(v.intRaw()));
    case VarType::Single: return Value::single(float(cut(v.doubleRaw())));
    case VarType::Date: return Value::date(cut(v.doubleRaw()));
    case VarType::Currency: {
        int64_t units = v.currencyRaw();
        int64_t whole = units / 10000 * 10000;
        if (floor && units < whole) whole -= 10000;
        return Value::currency(whole);
    }
    default: return Value::dbl(cut(v.toDouble()));
    }
}

Value absolute(const Args& a, BuiltinState&)
{
    const Value& v = a[0];
    switch (v.type()) {
    case VarType::Null:
    case VarType::Byte: return v;
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean:
    case VarType::Integer:
        return v.intRaw() == -32768 ? Value::longValue(32768) : Value::integer(int16_t(std::abs(v.intRaw())));
    case VarType::Long: return v.intRaw() == INT32_MIN ? Value::dbl(2147483648.0) : Value::longValue(std::abs(v.intRaw()));
    case VarType::Single: return Value::single(std::fabs(float(v.doubleRaw())));
    case VarType::Currency:
        if (v.currencyRaw() == INT64_MIN) throw scriptError(kErrOverflow);
        return Value::currency(v.currencyRaw() < 0 ? -v.currencyRaw() : v.currencyRaw());
    case VarType::Date: return Value::date(std::fabs(v.doubleRaw()));
    default: return Value::dbl(std::fabs(v.toDouble()));
    }
}

Value sign(const Args& a, BuiltinState&)
{
    if (a[0].isNull()) return a[0];
    double d = a[0].toDouble();
    return Value::integer(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
}

// Round(number[, places]): half to even at the place asked for; a whole
// number keeps its type, anything else gives a Double.
Value round(const Args& a, BuiltinState&)
{
    int32_t places = given(a, 1) ? a[1].toLong() : 0;
    if (places < 0) throw scriptError(kErrInvalidCall);
    const Value& v = a[0];
    switch (v.type()) {
    case VarType::Null:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Empty: return Value::integer(0);
    case VarType::Boolean: return Value::integer(int16_t(v.intRaw()));
    case VarType::Currency: {
        if (places >= 4) return v;
        int64_t step = places == 0 ? 10000 : places == 1 ? 1000 : places == 2 ? 100 : 10;
        int64_t units = v.currencyRaw(), q = units / step, rest = units % step;
        if (rest < 0) {
            rest += step;
            --q;
        }
        if (rest * 2 > step || (rest * 2 == step && q % 2 != 0)) ++q;
        if (q > INT64_MAX / step || q < INT64_MIN / step) throw scriptError(kErrOverflow);
        return Value::currency(q * step);
    }
    default: break;
    }
    double d = v.toDouble();
    auto same = [&v](double r) {
        return v.type() == VarType::Date ? Value::date(r) : v.type() == VarType::Single ? Value::single(float(r)) : Value::dbl(r);
    };
    if (places > 15 || !std::isfinite(d)) return same(d);
    double scale = std::pow(10.0, places);
    double scaled = d * scale;
    // Judge the half by the decimal text of the scaled value, so 2.675 * 100
    // (267.49999...) reads as the 267.5 the page wrote.
    char textForm[64];
    std::snprintf(textForm, sizeof textForm, "%.15g", scaled);
    double decimal = std::strtod(textForm, nullptr);
    double r = std::nearbyint(decimal);
    return same(places == 0 ? r : r / scale);
}

Value math(const Value& v, double (*f)(double))
{
    if (v.isNull()) return v;
    double d = f(v.toDouble());
    if (std::isnan(d)) throw scriptError(kErrInvalidCall);
    if (std::isinf(d)) throw scriptError(kErrOverflow);
    return Value::dbl(d);
}

// Hex and Oct: Integers (and Empty, Booleans) as 16 bits, everything else
// rounded to a Long, as 32.
Value radixText(const Value& v, bool hex)
{
    if (v.isNull()) return v;
    uint32_t n;
    if (v.type() == VarType::Byte) n = uint32_t(v.intRaw());
    else if (v.type() == VarType::Integer || v.type() == VarType::Boolean || v.isEmpty())
        n = uint16_t(v.intRaw());
    else
        n = uint32_t(v.toLong());
    char textForm[16];
    std::snprintf(textForm, sizeof textForm, hex ? "%X" : "%o", n);
    return Value::string(u16(textForm));
}

Value rgb(const Args& a, BuiltinState&)
{
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = a[i].toLong();
        if (parts[i] < 0) throw scriptError(kErrInvalidCall);
        if (parts[i] > 255) parts[i] = 255;
    }
    return Value::longValue(parts[0] | parts[1] << 8 | parts[2] << 16);
}

// The generator of the dialect: a 24-bit linear congruential sequence.
double nextRandom(BuiltinState& r)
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

Value random(const Args& a, BuiltinState& r)
{
    if (!a.empty()) {
        double n = a[0].toDouble();
        if (n == 0) return Value::single(float(r.last));
        if (n < 0) {
            uint32_t bits = bitsOf(float(n));
            r.seed = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
    }
    return Value::single(float(nextRandom(r)));
}

const Entry kEntries[] = {
    {u"int", 1, 1, [](const Args& a, BuiltinState&) { return wholePart(a[0], true); }},
    {u"fix", 1, 1, [](const Args& a, BuiltinState&) { return wholePart(a[0], false); }},
    {u"abs", 1, 1, absolute},
    {u"sgn", 1, 1, sign},
    {u"round", 1, 2, round},
    {u"sin", 1, 1, [](const Args& a, BuiltinState&) { return math(a[0], [](double d) { return std::sin(d); }); }},
    {u"cos", 1, 1, [](const Args& a, BuiltinState&) { return math(a[0], [](double d) { return std::cos(d); }); }},
    {u"tan", 1, 1, [](const Args& a, BuiltinState&) { return math(a[0], [](double d) { return std::tan(d); }); }},
    {u"atn", 1, 1, [](const Args& a, BuiltinState&) { return math(a[0], [](double d) { return std::atan(d); }); }},
    {u"sqr", 1, 1, [](const Args& a, BuiltinState&) {
         return math(a[0], [](double d) { return d < 0 ? NAN : std::sqrt(d); });
     }},
    {u"log", 1, 1, [](const Args& a, BuiltinState&) {
         return math(a[0], [](double d) { return d <= 0 ? NAN : std::log(d); });
     }},
    {u"exp", 1, 1, [](const Args& a, BuiltinState&) { return math(a[0], [](double d) { return std::exp(d); }); }},
    {u"hex", 1, 1, [](const Args& a, BuiltinState&) { return radixText(a[0], true); }},
    {u"oct", 1, 1, [](const Args& a, BuiltinState&) { return radixText(a[0], false); }},
    {u"rgb", 3, 3, rgb},
    {u"rnd", 0, 1, random},
    // Randomize as a call, for a parser that does not take it as a statement.
    {u"randomize", 0, 1, [](const Args& a, BuiltinState& r) {
         randomize(r, a.empty() ? nullptr : &a[0]);
         return Value();
     }},
};

} // namespace

std::span<const Entry> mathFunctions() { return kEntries; }

} // namespace host::builtins

namespace host {

void randomize(BuiltinState& r, const Value* seed)
{
    double n;
    if (!seed) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        n = double(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 86400000000LL) / 1e6;
    } else {
        n = seed->toDouble();
    }
    uint32_t bits = builtins::bitsOf(float(n));
    r.seed = (r.seed & 0xFF) | (((bits >> 16) ^ (bits & 0xFFFF)) << 8 & 0xFFFF00u);
}

} // namespace host
