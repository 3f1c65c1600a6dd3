// What a value is: IsEmpty, IsNull, IsNumeric, IsDate, IsObject, IsArray,
// VarType, TypeName; what the engine is: ScriptEngine and its version,
// GetLocale and SetLocale; and what a server page cannot do: MsgBox,
// InputBox, GetObject, LoadPicture.
#include "host/builtins/support.h"
#include "host/date_serial.h"
#include "host/script_object.h"

namespace host::builtins {
namespace {

constexpr int32_t kEnglishUnitedStates = 1033;

bool isNumeric(const Value& v)
{
    switch (v.type()) {
    case VarType::Null:
    case VarType::Object:
    case VarType::Error:
    case VarType::Array: return false;
    case VarType::String: {
        double d;
        return parseNumber(v.stringRaw(), d);
    }
    default: return true;
    }
}

bool isDate(const Value& v)
{
    if (v.type() == VarType::Date) return true;
    if (!v.isString()) return false;
    double serial;
    return parseDateText(v.stringRaw(), serial) && inDateRange(serial);
}

// SetLocale's argument: an LCID or a name. Formats follow English (United
// States) only, so that is the one locale taken; 0 is the default, itself.
int32_t localeArg(const Value& v)
{
    double number;
    if (v.isString() && !parseNumber(v.stringRaw(), number)) {
        std::u16string name = lowerText(v.stringRaw());
        if (name == u"en-us" || name == u"en_us" || name == u"english" || name.empty()) return kEnglishUnitedStates;
        throw scriptError(kErrInvalidCall, "locale not supported: " + toUtf8(v.stringRaw()));
    }
    int32_t lcid = v.toLong();
    if (lcid == 0 || lcid == kEnglishUnitedStates) return kEnglishUnitedStates;
    throw scriptError(kErrInvalidCall, "locale not supported: " + std::to_string(lcid));
}

const Entry kEntries[] = {
    {u"isempty", 1, 1, [](const Args& a, BuiltinState&) {
         return Value::boolean(a[0].isEmpty() || (a[0].isObject() && a[0].objectRaw() && a[0].objectRaw()->readsAsEmpty()));
     }, true},
    {u"isnull", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(a[0].isNull()); }, true},
    {u"isnumeric", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(isNumeric(a[0])); }, true},
    {u"isdate", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(isDate(a[0])); }, true},
    {u"isobject", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(a[0].isObject()); }, true},
    {u"isarray", 1, 1, [](const Args& a, BuiltinState&) { return Value::boolean(a[0].isArray()); }, true},
    {u"vartype", 1, 1, [](const Args& a, BuiltinState&) { return Value::integer(int16_t(varTypeCode(a[0]))); }, true},
    {u"typename", 1, 1, [](const Args& a, BuiltinState&) { return Value::string(typeName(a[0])); }, true},
    {u"scriptengine", 0, 0, [](const Args&, BuiltinState&) { return Value::string(u"VBScript"); }},
    {u"scriptenginemajorversion", 0, 0, [](const Args&, BuiltinState&) { return Value::longValue(5); }},
    {u"scriptengineminorversion", 0, 0, [](const Args&, BuiltinState&) { return Value::longValue(8); }},
    {u"scriptenginebuildversion", 0, 0, [](const Args&, BuiltinState&) { return Value::longValue(16384); }},
    // A server page has no desktop to show a dialog on, as on the platform's server.
    {u"msgbox", 1, 5, [](const Args&, BuiltinState&) -> Value { throw scriptError(kErrPermissionDenied, "MsgBox"); }},
    {u"inputbox", 1, 7, [](const Args&, BuiltinState&) -> Value { throw scriptError(kErrPermissionDenied, "InputBox"); }},
    // Objects come from CreateObject only: there are no running objects or files to bind to.
    {u"getobject", 0, 2, [](const Args& a, BuiltinState&) -> Value {
         throw scriptError(kErrCannotCreateObject, a.empty() ? std::string() : toUtf8(a[0].toString()));
     }},
    // No picture objects here: Kanvo's kanvLoadImage is what loads pictures.
    {u"loadpicture", 1, 1, [](const Args&, BuiltinState&) -> Value { throw scriptError(kErrNoSuchAction, "LoadPicture"); }},
    {u"getlocale", 0, 0, [](const Args&, BuiltinState& s) { return Value::longValue(s.locale); }},
    {u"setlocale", 0, 1, [](const Args& a, BuiltinState& s) {
         Value previous = Value::longValue(s.locale);
         s.locale = a.empty() ? kEnglishUnitedStates : localeArg(a[0]);
         return previous;
     }},
};

} // namespace

std::span<const Entry> testFunctions() { return kEntries; }

} // namespace host::builtins
