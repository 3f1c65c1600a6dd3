/*
 * VariantChangeType: coercion of a variant to another type, the way an
 * automation server receives script values of whatever type and needs its
 * declared parameter types.
 *
 * - Numbers convert to numbers; a real to an integer rounds half to even
 *   (2.5 → 2, 3.5 → 4); a value outside the target's range is
 *   DISP_E_OVERFLOW, never a wrapped number.
 * - A boolean is 0 or -1 as a number; any non-zero number is true.
 * - Text converts when it reads as a number (see number_text.h) or, for a
 *   boolean, as "True" or "False" in any case; other text is
 *   DISP_E_TYPEMISMATCH. A hexadecimal or octal literal that fits the
 *   target's width is read as that width's two's complement, so "&HFFFF"
 *   is -1 as a 16-bit integer and 65535 as a 32-bit one.
 * - Numbers become text in their shortest form with 15 (double) or 7
 *   (single) significant digits; a boolean becomes "-1" or "0", or "True" or
 *   "False" with VARIANT_ALPHABOOL.
 * - EMPTY is 0, false or the empty text; NULL converts to nothing but NULL.
 * - An object converts through its default property (DISPID_VALUE) unless
 *   VARIANT_NOVALUEPROP is given.
 * - A reference (VT_BYREF) is read through; the result is always a value.
 * Dates and currency as text are not supported (DISP_E_TYPEMISMATCH).
 * The destination may be the source; it is changed only on success.
 */
#include <cfloat>
#include <cmath>
#include <new>
#include <string>

#include "platform/automation/number_text.h"
#include "platform/automation/variant_type.h"

using automation::NumberText;

namespace {

constexpr double kCurrencyScale = 10000.0;

// A source value read as a number: exact when it was an integer.
struct Number {
    bool isInteger = true;
    int64_t integer = 0;
    double real = 0;
    bool radix = false; // from an &H or &O literal: integer holds the raw bits
    uint64_t bits = 0;

    double asReal() const
    {
        if (radix) return static_cast<double>(bits);
        return isInteger ? static_cast<double>(integer) : real;
    }
};

Number integerNumber(int64_t value)
{
    Number n;
    n.integer = value;
    return n;
}

Number realNumber(double value)
{
    Number n;
    n.isInteger = false;
    n.real = value;
    return n;
}

// The by-value view of a source, reading through a reference. The view
// borrows what the source points at; it owns nothing.
HRESULT dereference(const VARIANT& source, VARIANT& view)
{
    view = source;
    if (!(source.vt & VT_BYREF)) return S_OK;
    VARTYPE base = source.vt & ~VT_BYREF;
    if (!source.byref) return E_INVALIDARG;
    if (base == VT_VARIANT) {
        const VARIANT& inner = *source.pvarVal;
        // A variant inside a variant reference may itself be a reference to
        // a scalar, but not to another variant.
        if (inner.vt == (VT_BYREF | VT_VARIANT)) return DISP_E_BADVARTYPE;
        if (!automation::isValidVariantType(inner.vt)) return DISP_E_BADVARTYPE;
        return dereference(inner, view);
    }
    view.vt = base;
    view.llVal = 0;
    switch (base) {
    case VT_I2: view.iVal = *source.piVal; break;
    case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: view.lVal = *source.plVal; break;
    case VT_ERROR: view.scode = *source.pscode; break;
    case VT_R4: view.fltVal = *source.pfltVal; break;
    case VT_R8: case VT_DATE: view.dblVal = *source.pdblVal; break;
    case VT_BOOL: view.boolVal = *source.pboolVal; break;
    case VT_BSTR: view.bstrVal = *source.pbstrVal; break;
    case VT_DISPATCH: case VT_UNKNOWN: view.punkVal = *source.ppunkVal; break;
    case VT_I1: case VT_UI1: view.bVal = *source.pbVal; break;
    case VT_UI2: view.iVal = *source.piVal; break;
    case VT_I8: case VT_UI8: case VT_CY: view.llVal = *static_cast<const int64_t*>(source.byref); break;
    default: return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

// The object's default property, as a new owned variant.
HRESULT defaultValue(const VARIANT& object, uint16_t flags, VARIANT& value)
{
    VariantInit(&value);
    if ((flags & VARIANT_NOVALUEPROP) || !object.punkVal) return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (FAILED(object.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    dispatch->Release();
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    // A default property that is itself an object is not followed further.
    if ((value.vt & VT_TYPEMASK) == VT_DISPATCH || (value.vt & VT_TYPEMASK) == VT_UNKNOWN) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// An object read as its default property's value: read gets the by-value
// view of that value, with flags that stop it following a further object.
template <typename Read>
HRESULT throughDefaultValue(const VARIANT& object, uint16_t flags, Read read)
{
    VARIANT value;
    HRESULT hr = defaultValue(object, flags, value);
    if (FAILED(hr)) return hr;
    VARIANT view;
    hr = dereference(value, view);
    if (SUCCEEDED(hr)) hr = read(view, uint16_t(flags | VARIANT_NOVALUEPROP));
    VariantClear(&value);
    return hr;
}

HRESULT numberFromText(BSTR text, Number& number)
{
    automation::NumberTextError error;
    auto parsed = automation::parseNumberText(std::u16string_view(text ? text : u"", SysStringLen(text)), &error);
    if (!parsed) return error == automation::NumberTextError::OutOfRange ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    switch (parsed->kind) {
    case NumberText::Kind::Integer: number = integerNumber(parsed->integer); break;
    case NumberText::Kind::Real: number = realNumber(parsed->real); break;
    case NumberText::Kind::Radix:
        number = Number{};
        number.radix = true;
        number.bits = parsed->bits;
        break;
    }
    return S_OK;
}

bool equalsIgnoringCase(BSTR text, std::u16string_view word)
{
    std::u16string_view view(text ? text : u"", SysStringLen(text));
    while (!view.empty() && (view.front() == u' ' || view.front() == u'\t')) view.remove_prefix(1);
    while (!view.empty() && (view.back() == u' ' || view.back() == u'\t')) view.remove_suffix(1);
    if (view.size() != word.size()) return false;
    for (size_t i = 0; i < view.size(); ++i) {
        char16_t c = view[i];
        if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
        if (c != word[i]) return false;
    }
    return true;
}

HRESULT toNumber(const VARIANT& v, uint16_t flags, Number& number)
{
    switch (v.vt) {
    case VT_EMPTY: number = integerNumber(0); return S_OK;
    case VT_I2: number = integerNumber(v.iVal); return S_OK;
    case VT_I4: case VT_INT: number = integerNumber(v.lVal); return S_OK;
    case VT_UI4: case VT_UINT: number = integerNumber(static_cast<uint32_t>(v.lVal)); return S_OK;
    case VT_I1: number = integerNumber(static_cast<int8_t>(v.bVal)); return S_OK;
    case VT_UI1: number = integerNumber(v.bVal); return S_OK;
    case VT_UI2: number = integerNumber(static_cast<uint16_t>(v.iVal)); return S_OK;
    case VT_I8: number = integerNumber(v.llVal); return S_OK;
    case VT_UI8:
        if (v.llVal >= 0) number = integerNumber(v.llVal);
        else number = realNumber(static_cast<double>(static_cast<uint64_t>(v.llVal)));
        return S_OK;
    case VT_BOOL: number = integerNumber(v.boolVal ? -1 : 0); return S_OK;
    case VT_R4: number = realNumber(v.fltVal); return S_OK;
    case VT_R8: case VT_DATE: number = realNumber(v.dblVal); return S_OK;
    case VT_CY: number = realNumber(static_cast<double>(v.llVal) / kCurrencyScale); return S_OK;
    case VT_BSTR: return numberFromText(v.bstrVal, number);
    case VT_DISPATCH: case VT_UNKNOWN:
        return throughDefaultValue(v, flags,
                                   [&](const VARIANT& view, uint16_t f) { return toNumber(view, f, number); });
    default: return DISP_E_TYPEMISMATCH; // VT_NULL, VT_ERROR
    }
}

// Round half to even without depending on the floating-point rounding mode.
double roundHalfEven(double x)
{
    double floorX = std::floor(x);
    double fraction = x - floorX;
    if (fraction > 0.5) return floorX + 1;
    if (fraction < 0.5) return floorX;
    return std::fmod(floorX, 2.0) == 0 ? floorX : floorX + 1;
}

// The number as an integer in [low, high], for a target `width` bits wide
// (used to read radix literals as two's complement).
HRESULT toInteger(const Number& n, int64_t low, int64_t high, int width, int64_t& out)
{
    if (n.radix) {
        bool isSigned = low < 0;
        if (isSigned && width < 64 && n.bits < (uint64_t{1} << width)) {
            uint64_t signBit = uint64_t{1} << (width - 1);
            out = n.bits & signBit ? static_cast<int64_t>(n.bits) - static_cast<int64_t>(signBit << 1)
                                   : static_cast<int64_t>(n.bits);
            return S_OK;
        }
        if (isSigned && width == 64) {
            out = static_cast<int64_t>(n.bits);
            return S_OK;
        }
        if (n.bits > static_cast<uint64_t>(high)) return DISP_E_OVERFLOW;
        out = static_cast<int64_t>(n.bits);
        return S_OK;
    }
    if (n.isInteger) {
        if (n.integer < low || n.integer > high) return DISP_E_OVERFLOW;
        out = n.integer;
        return S_OK;
    }
    if (std::isnan(n.real)) return DISP_E_OVERFLOW;
    double rounded = roundHalfEven(n.real);
    // Compare as doubles before converting: the conversion of an out-of-range
    // double is undefined.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high) || rounded >= kTwoTo63)
        return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(rounded);
    if (out < low || out > high) return DISP_E_OVERFLOW;
    return S_OK;
}

HRESULT toText(const VARIANT& v, uint16_t flags, std::u16string& text)
{
    switch (v.vt) {
    case VT_EMPTY: text.clear(); return S_OK;
    case VT_BSTR: text.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)); return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL) text = v.boolVal ? u"True" : u"False";
        else text = v.boolVal ? u"-1" : u"0";
        return S_OK;
    case VT_R4: text = automation::formatReal(v.fltVal, 7); return S_OK;
    case VT_R8: text = automation::formatReal(v.dblVal, 15); return S_OK;
    case VT_DISPATCH: case VT_UNKNOWN:
        return throughDefaultValue(v, flags,
                                   [&](const VARIANT& view, uint16_t f) { return toText(view, f, text); });
    case VT_I2: case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: case VT_I1: case VT_UI1: case VT_UI2:
    case VT_I8: case VT_UI8: {
        Number n;
        toNumber(v, flags, n);
        text = n.isInteger ? automation::formatInteger(n.integer) : automation::formatReal(n.real, 20);
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH; // VT_NULL, VT_ERROR, VT_DATE, VT_CY
    }
}

// Converts the by-value `v` into `out`, a new variant of type vt.
HRESULT convert(const VARIANT& v, uint16_t flags, VARTYPE vt, VARIANT& out)
{
    VariantInit(&out);
    if (v.vt == vt) return VariantCopy(&out, &v);
    if (v.vt == VT_NULL || vt == VT_NULL || vt == VT_EMPTY || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR) {
        std::u16string text;
        HRESULT hr = toText(v, flags, text);
        if (FAILED(hr)) return hr;
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!out.bstrVal) return E_OUTOFMEMORY;
        out.vt = VT_BSTR;
        return S_OK;
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if ((v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) || !v.punkVal) return DISP_E_TYPEMISMATCH;
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        if (FAILED(v.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&out.punkVal))))
            return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        return S_OK;
    }
    if (vt == VT_BOOL && v.vt == VT_BSTR) {
        if (equalsIgnoringCase(v.bstrVal, u"true") || equalsIgnoringCase(v.bstrVal, u"false")) {
            out.vt = VT_BOOL;
            out.boolVal = equalsIgnoringCase(v.bstrVal, u"true") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }

    Number n;
    HRESULT hr = toNumber(v, flags, n);
    if (FAILED(hr)) return hr;
    int64_t i = 0;
    switch (vt) {
    case VT_BOOL:
        out.boolVal = n.asReal() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I2:
        hr = toInteger(n, INT16_MIN, INT16_MAX, 16, i);
        out.iVal = static_cast<int16_t>(i);
        break;
    case VT_I4: case VT_INT:
        hr = toInteger(n, INT32_MIN, INT32_MAX, 32, i);
        out.lVal = static_cast<int32_t>(i);
        break;
    case VT_I1:
        hr = toInteger(n, INT8_MIN, INT8_MAX, 8, i);
        out.bVal = static_cast<uint8_t>(static_cast<int8_t>(i));
        break;
    case VT_UI1:
        hr = toInteger(n, 0, UINT8_MAX, 8, i);
        out.bVal = static_cast<uint8_t>(i);
        break;
    case VT_UI2:
        hr = toInteger(n, 0, UINT16_MAX, 16, i);
        out.iVal = static_cast<int16_t>(static_cast<uint16_t>(i));
        break;
    case VT_UI4: case VT_UINT:
        hr = toInteger(n, 0, UINT32_MAX, 32, i);
        out.lVal = static_cast<int32_t>(static_cast<uint32_t>(i));
        break;
    case VT_I8:
        hr = toInteger(n, INT64_MIN, INT64_MAX, 64, i);
        out.llVal = i;
        break;
    case VT_UI8:
        if (!n.radix && ((n.isInteger && n.integer < 0) || (!n.isInteger && roundHalfEven(n.real) < 0))) {
            hr = DISP_E_OVERFLOW;
        } else if (n.radix) {
            out.llVal = static_cast<int64_t>(n.bits);
        } else {
            hr = toInteger(n, 0, INT64_MAX, 64, i);
            out.llVal = i;
        }
        break;
    case VT_R4: {
        double d = n.asReal();
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) hr = DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8: case VT_DATE:
        if (v.vt == VT_BSTR && vt == VT_DATE) return DISP_E_TYPEMISMATCH;
        out.dblVal = n.asReal();
        break;
    case VT_CY: {
        if (v.vt == VT_BSTR) return DISP_E_TYPEMISMATCH;
        Number scaled = n.isInteger && !n.radix ? realNumber(static_cast<double>(n.integer) * kCurrencyScale)
                                                : realNumber(n.asReal() * kCurrencyScale);
        hr = toInteger(scaled, INT64_MIN, INT64_MAX, 64, i);
        out.llVal = i;
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        VariantInit(&out);
        return hr;
    }
    out.vt = vt;
    return S_OK;
}

} // namespace

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags, VARTYPE vt)
{
    if (!destination || !source) return E_INVALIDARG;
    if (!automation::isValidVariantType(source->vt)) return DISP_E_BADVARTYPE;
    if ((vt & VT_BYREF) || !automation::isScalarType(vt)) return DISP_E_BADVARTYPE;
    VARIANT view;
    HRESULT hr = dereference(*source, view);
    if (FAILED(hr)) return hr;
    VARIANT result;
    try {
        hr = convert(view, flags, vt, result);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
    // Clearing the destination may free what the source pointed at when both
    // are one variant; the result is already an independent copy.
    hr = VariantClear(destination);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *destination = result;
    return S_OK;
}
