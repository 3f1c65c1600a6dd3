// Conversions: CBool, CByte, CInt, CLng, CSng, CDbl, CCur, CStr, CDate.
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
    {u"cbyte", 1, 1, [](const Args& a, BuiltinState&) { return Value::byteValue(a[0].toByte()); }},
    {u"cint", 1, 1, [](const Args& a, BuiltinState&) { return Value::integer(a[0].toInteger()); }},
    {u"clng", 1, 1, [](const Args& a, BuiltinState&) { return Value::longValue(a[0].toLong()); }},
    {u"csng", 1, 1, [](const Args& a, BuiltinState&) { return Value::single(a[0].toSingle()); }},
    {u"cdbl", 1, 1, [](const Args& a, BuiltinState&) { return Value::dbl(a[0].toDouble()); }},
    {u"ccur", 1, 1, [](const Args& a, BuiltinState&) { return Value::currency(a[0].toCurrency()); }},
    {u"cstr", 1, 1, [](const Args& a, BuiltinState&) { return a[0].isString() ? a[0] : Value::string(a[0].toString()); }},
    {u"cdate", 1, 1, toDate},
};

} // namespace

std::span<const Entry> conversionFunctions() { return kEntries; }

} // namespace host::builtins

