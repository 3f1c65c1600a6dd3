// Conversions: CBool, CByte, CInt, CLng, CSng, CDbl, CCur, CStr, CDate.
#include <cmath>

#include "host/builtins/support.h"

namespace host::builtins {
namespace {

Value toDate(const Args& a, BuiltinState&)
{
    const Value& v = a[0];
    if (v.isNull()) throw scriptError(kErrInvalidUseOfNull);
    if (v.isString()) {
        double serial;
        if (!parseDateText(v.stringRaw(), serial)) {
            double n;
            if (!parseNumber(v.stringRaw(), n)) throw scriptError(kErrTypeMismatch);
            serial = n;
        }
        return dateResult(serial);
    }
    return dateResult(v.toDouble());
}

const Entry kEntries[] = {
    {u"cbool", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(a[0].toBool()); }},
    {u"cbyte", 1, 1, [](const Args& a, BuiltinState&) { return byteOf(a[0]); }},
    {u"cint", 1, 1, [](const Args& a, BuiltinState&) { return Value::integer(a[0].toInteger()); }},
    {u"clng", 1, 1, [](const Args& a, BuiltinState&) { return Value::longValue(a[0].toLong()); }},
    {u"csng", 1, 1, [](const Args& a, BuiltinState&) { return singleOf(a[0]); }},
    {u"cdbl", 1, 1, [](const Args& a, BuiltinState&) { return Value::dbl(a[0].toDouble()); }},
    {u"ccur", 1, 1, [](const Args& a, BuiltinState&) { return currencyOf(a[0]); }},
    {u"cstr", 1, 1, [](const Args& a, BuiltinState&) { return Value::string(a[0].toString()); }},
    {u"cdate", 1, 1, toDate},
};

} // namespace

std::span<const Entry> conversionFunctions() { return kEntries; }

} // namespace host::builtins

namespace host::builtins {

int32_t varTypeOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: return 1;
    case VarType::Integer: return 2;
    case VarType::Long: return 3;
    case VarType::Double: return 5;
    case VarType::Date: return 7;
    case VarType::String: return 8;
    case VarType::Object: return 9;
    case VarType::Boolean: return 11;
    }
    return 0;
}

bool isArrayValue(const Value&) { return false; }

Value byteOf(const Value& v)
{
    double r = roundHalfEven(v.toDouble());
    if (!(r >= 0 && r <= 255)) throw scriptError(kErrOverflow);
    return Value::integer(int16_t(r));
}

Value singleOf(const Value& v)
{
    double d = v.toDouble();
    if (std::fabs(d) > 3.402823466e38) throw scriptError(kErrOverflow);
    return Value::dbl(double(float(d)));
}

Value currencyOf(const Value& v)
{
    double d = v.toDouble();
    if (std::fabs(d) > 922337203685477.5807) throw scriptError(kErrOverflow);
    return Value::dbl(std::nearbyint(d * 10000) / 10000);
}

} // namespace host::builtins
