// Calling automation objects through IDispatch.
#include "host/dispatch_object.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/script_error.h"
#include "host/script_memory.h"
#if __has_include("platform/automation/typeinfo.h")
#include "platform/automation/typeinfo.h"
#define KANVO_HOST_HAS_TYPEINFO 1
#endif

namespace host {
namespace {

// A VARIANT that clears itself.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

std::u16string takeBstr(BSTR& text)
{
    std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    text = nullptr;
    return out;
}

const char* knownText(HRESULT code)
{
    switch (code) {
    case E_FAIL: return "Unspecified error";
    case E_INVALIDARG: return "Invalid argument";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_UNEXPECTED: return "Catastrophic failure";
    default: return nullptr;
    }
}

} // namespace

int32_t errorNumberOf(HRESULT code)
{
    if ((uint32_t(code) & 0xFFFF0000u) == 0x800A0000u) return int32_t(uint32_t(code) & 0xFFFFu);
    switch (code) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return kErrNoSuchMember;
    case DISP_E_TYPEMISMATCH: return kErrTypeMismatch;
    case DISP_E_OVERFLOW: return kErrOverflow;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: return kErrWrongArgumentCount;
    case DISP_E_BADVARTYPE: return kErrUnsupportedType;
    case E_OUTOFMEMORY: return kErrOutOfMemory;
    default: return code;
    }
}

ScriptError dispatchError(HRESULT hr, EXCEPINFO& exception, const std::u16string& member)
{
    std::u16string description, source;
    int32_t number;
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        description = takeBstr(exception.bstrDescription);
        source = takeBstr(exception.bstrSource);
        number = exception.wCode ? int32_t(exception.wCode) : errorNumberOf(exception.scode ? exception.scode : E_FAIL);
    } else {
        number = errorNumberOf(hr);
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) == S_OK && info) {
            BSTR text = nullptr;
            if (SUCCEEDED(info->GetDescription(&text))) description = takeBstr(text);
            if (SUCCEEDED(info->GetSource(&text))) source = takeBstr(text);
            info->Release();
        }
    }
    SysFreeString(exception.bstrHelpFile);
    exception.bstrHelpFile = nullptr;
    std::string text = toUtf8(description);
    if (text.empty()) {
        const char* known = knownText(number);
        text = known ? known : errorText(number);
    }
    // The dialect names the member in its messages for errors of the call itself.
    bool ofTheCall = hr != DISP_E_EXCEPTION && number != hr;
    ScriptError e(number, text, ofTheCall ? toUtf8(member) : std::string());
    e.source = toUtf8(source);
    return e;
}

namespace {

// Arrays in arrays go to an object this deep at most ("Out of stack space"
// beyond), so that converting them stays within the stack.
constexpr int kMaxNestedArrays = 64;
thread_local int nestedArrays = 0;

} // namespace

void toVariant(const Value& value, VARIANT& out)
{
    VariantInit(&out);
    switch (value.type()) {
    case VarType::Empty: return;
    case VarType::Null: out.vt = VT_NULL; return;
    case VarType::Byte: out.vt = VT_UI1; out.bVal = uint8_t(value.intRaw()); return;
    case VarType::Integer: out.vt = VT_I2; out.iVal = int16_t(value.intRaw()); return;
    case VarType::Single: out.vt = VT_R4; out.fltVal = float(value.doubleRaw()); return;
    case VarType::Currency: out.vt = VT_CY; out.llVal = value.currencyRaw(); return; // CY: an int64 of 1/10000s
    case VarType::Error: out.vt = VT_ERROR; out.scode = value.intRaw(); return;
    case VarType::Array: {
        // VT_ARRAY | VT_VARIANT with the array's own bounds.
        const ScriptArray& a = value.arrayRaw();
        if (nestedArrays >= kMaxNestedArrays) throw scriptError(kErrOutOfStack);
        struct Nesting {
            Nesting() { ++nestedArrays; }
            ~Nesting() { --nestedArrays; }
        } nesting;
        std::vector<SAFEARRAYBOUND> bounds;
        for (const ArrayBound& b : a.bounds()) bounds.push_back({ULONG(b.count()), b.lower});
        if (bounds.empty()) bounds.push_back({0, 0});
        SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, UINT(bounds.size()), bounds.data());
        if (!psa) throw scriptError(kErrOutOfMemory);
        VARIANT* items = static_cast<VARIANT*>(psa->pvData);
        try {
            for (size_t i = 0; i < a.size(); ++i) toVariant(a.elements()[i], items[i]);
        } catch (...) {
            SafeArrayDestroy(psa);
            throw;
        }
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = psa;
        return;
    }
    case VarType::Long: out.vt = VT_I4; out.lVal = value.intRaw(); return;
    case VarType::Double: out.vt = VT_R8; out.dblVal = value.doubleRaw(); return;
    case VarType::Date: out.vt = VT_DATE; out.date = value.doubleRaw(); return;
    case VarType::Boolean: out.vt = VT_BOOL; out.boolVal = value.intRaw() ? VARIANT_TRUE : VARIANT_FALSE; return;
    case VarType::String: {
        const std::u16string& s = value.stringRaw();
        if (s.size() > 0x3FFFFFFF) throw scriptError(kErrOutOfMemory);
        // A string of odd bytes goes with its last byte, as the platform's strings hold it.
        BSTR text = value.oddByte() < 0 ? SysAllocStringLen(s.data(), UINT(s.size()))
                                        : SysAllocStringByteLen(stringBytes(value).data(), UINT(s.size() * 2 + 1));
        if (!text) throw scriptError(kErrOutOfMemory);
        out.vt = VT_BSTR;
        out.bstrVal = text;
        return;
    }
    case VarType::Object: {
        out.vt = VT_DISPATCH;
        out.pdispVal = nullptr;
        if (!value.objectRaw()) return;
        auto* object = dynamic_cast<DispatchObject*>(value.objectRaw().get());
        if (!object) {
            out.vt = VT_EMPTY;
            throw scriptError(kErrTypeMismatch);
        }
        out.pdispVal = object->dispatch();
        out.pdispVal->AddRef();
        return;
    }
    }
}

namespace {

// A SAFEARRAY of any element type the script holds, as an array of variants
// with the same bounds.
Value fromSafeArray(SAFEARRAY* psa, VARTYPE element)
{
    if (!psa) return Value::array(ScriptArray());
    if (psa->cDims > ScriptArray::kMaxDimensions) throw scriptError(kErrUnsupportedType);
    std::vector<ArrayBound> bounds;
    for (UINT d = 1; d <= psa->cDims; ++d) {
        LONG low = 0, high = 0;
        SafeArrayGetLBound(psa, d, &low);
        SafeArrayGetUBound(psa, d, &high);
        bounds.push_back({low, high});
    }
    ScriptArray a(std::move(bounds));
    if (element == VT_EMPTY && FAILED(SafeArrayGetVartype(psa, &element))) throw scriptError(kErrUnsupportedType);
    for (size_t i = 0; i < a.size(); ++i) {
        const char* item = static_cast<const char*>(psa->pvData) + i * psa->cbElements;
        if (element == VT_VARIANT) {
            a.elements()[i] = fromVariant(*reinterpret_cast<const VARIANT*>(item));
            continue;
        }
        // The element as a VARIANT of its type, read without taking it over.
        VARIANT view;
        VariantInit(&view);
        view.vt = element;
        std::memcpy(&view.llVal, item, std::min<size_t>(psa->cbElements, sizeof view.llVal));
        a.elements()[i] = fromVariant(view);
    }
    return Value::array(std::move(a));
}

} // namespace

Value fromVariant(const VARIANT& in)
{
    const bool byRef = (in.vt & VT_BYREF) != 0;
    if (in.vt & VT_ARRAY) {
        SAFEARRAY* psa = byRef ? (in.pparray ? *in.pparray : nullptr) : in.parray;
        return fromSafeArray(psa, VARTYPE(in.vt & VT_TYPEMASK));
    }
    const VARTYPE vt = VARTYPE(in.vt & ~VT_BYREF);
    if (byRef && !in.byref) return Value();
    switch (vt) {
    case VT_EMPTY: return Value();
    case VT_NULL: return Value::null();
    case VT_I2: return Value::integer(byRef ? *in.piVal : in.iVal);
    case VT_I4: return Value::longValue(byRef ? *in.plVal : in.lVal);
    case VT_INT: return Value::longValue(byRef ? *in.plVal : in.lVal);
    case VT_ERROR: return Value::error(byRef ? *in.pscode : in.scode);
    case VT_CY: return Value::currency(byRef ? *static_cast<const int64_t*>(in.byref) : in.llVal);
    case VT_R4: return Value::single(byRef ? *in.pfltVal : in.fltVal);
    case VT_R8: return Value::dbl(byRef ? *in.pdblVal : in.dblVal);
    case VT_DATE: return Value::date(byRef ? *in.pdblVal : in.date);
    case VT_BOOL: return Value::boolean((byRef ? *in.pboolVal : in.boolVal) != 0);
    case VT_UI1: return Value::byteValue(byRef ? *in.pbVal : in.bVal);
    case VT_I1: return Value::integer(int8_t(byRef ? *in.pbVal : in.bVal));
    case VT_UI2: return Value::longValue(uint16_t(byRef ? *in.piVal : in.iVal));
    case VT_UI4:
    case VT_UINT: return Value::fitting(double(uint32_t(byRef ? *in.plVal : in.lVal)));
    case VT_I8: return Value::fitting(double(byRef ? *static_cast<const int64_t*>(in.byref) : in.llVal));
    case VT_UI8: return Value::fitting(double(byRef ? *static_cast<const uint64_t*>(in.byref) : uint64_t(in.llVal)));
    case VT_BSTR: {
        BSTR text = byRef ? *in.pbstrVal : in.bstrVal;
        if (text && SysStringByteLen(text) % 2)
            return Value::byteString(std::string_view(reinterpret_cast<const char*>(text), SysStringByteLen(text)));
        return Value::string(text ? std::u16string(text, SysStringLen(text)) : std::u16string());
    }
    case VT_VARIANT:
        if (byRef && in.pvarVal && in.pvarVal != &in) return fromVariant(*in.pvarVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* unknown = byRef ? *in.ppunkVal : in.punkVal;
        if (!unknown) return Value::nothing();
        IDispatch* dispatch = nullptr;
        if (vt == VT_DISPATCH) {
            dispatch = static_cast<IDispatch*>(unknown);
            dispatch->AddRef();
        } else if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
            throw scriptError(kErrUnsupportedType);
        }
        return Value::object(std::make_shared<DispatchObject>(dispatch));
    }
    default: break;
    }
    throw scriptError(kErrUnsupportedType);
}

DispatchObject::DispatchObject(IDispatch* object) : object_(object), identity_(object)
{
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown))) && unknown) {
        identity_ = unknown;
        unknown->Release();
    }
}

DispatchObject::~DispatchObject() { object_->Release(); }

std::u16string DispatchObject::typeName() const
{
#ifndef KANVO_HOST_HAS_TYPEINFO
    return u"Object";
#else
    ITypeInfo* info = nullptr;
    UINT count = 0;
    if (FAILED(object_->GetTypeInfoCount(&count)) || count == 0) return u"Object";
    if (FAILED(object_->GetTypeInfo(0, 0, &info)) || !info) return u"Object";
    BSTR name = nullptr;
    HRESULT hr = info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    info->Release();
    std::u16string text = takeBstr(name);
    if (FAILED(hr)) text.clear();
    // The class behind a default interface "_Name" goes by "Name".
    if (text.size() > 1 && text[0] == u'_') text.erase(0, 1);
    return text.empty() ? u"Object" : text;
#endif
}

std::vector<Value> DispatchObject::enumerate()
{
    // The collection's _NewEnum gives an IEnumVARIANT; its items are taken
    // once, as For Each starts.
    DISPPARAMS none{};
    OwnedVariant result;
    EXCEPINFO exception{};
    UINT argError = 0;
    HRESULT hr = object_->Invoke(DISPID_NEWENUM, IID_NULL, 0, WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET), &none,
                                 &result.v, &exception, &argError);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr) || (result.v.vt != VT_UNKNOWN && result.v.vt != VT_DISPATCH) || !result.v.punkVal)
        throw scriptError(kErrNotCollection);
    IEnumVARIANT* items = nullptr;
    if (FAILED(result.v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))) || !items)
        throw scriptError(kErrNotCollection);
    std::vector<Value> out;
    try {
        for (;;) {
            OwnedVariant item;
            ULONG fetched = 0;
            HRESULT next = items->Next(1, &item.v, &fetched);
            if (FAILED(next)) throw dispatchError(next, exception, u"_NewEnum");
            if (fetched == 0) break;
            checkScriptMemory((out.size() + 1) * sizeof(Value));
            out.push_back(fromVariant(item.v));
            if (next != S_OK) break;
        }
    } catch (...) {
        items->Release();
        throw;
    }
    items->Release();
    return out;
}

DISPID DispatchObject::memberId(const std::u16string& name)
{
    if (name.empty()) return DISPID_VALUE;
    std::u16string folded = foldCase(name);
    auto it = ids_.find(folded);
    if (it != ids_.end()) return it->second;
    std::u16string text = name;
    LPOLESTR names[1] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) throw scriptError(kErrNoSuchMember, toUtf8(name));
    ids_[folded] = id;
    return id;
}

Value DispatchObject::invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args)
{
    DISPID id = memberId(name);
    const bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
    const size_t n = args.size();
    // held[i]: the VARIANT that a by-reference argument points at; slots: rgvarg.
    std::vector<OwnedVariant> held(n);
    std::vector<OwnedVariant> slots(n);
    for (size_t i = 0; i < n; ++i) {
        VARIANT& slot = slots[n - 1 - i].v;
        bool byRef = args[i].variable && !(put && i == n - 1);
        if (byRef) {
            toVariant(args[i].value, held[i].v);
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = &held[i].v;
        } else {
            toVariant(args[i].value, slot);
        }
    }
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = n ? &slots[0].v : nullptr;
    params.cArgs = UINT(n);
    if (put) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    WORD flags = kind == InvokeKind::Call  ? WORD(DISPATCH_METHOD)
                 : kind == InvokeKind::Get ? WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET)
                 : kind == InvokeKind::Put ? WORD(DISPATCH_PROPERTYPUT)
                                           : WORD(DISPATCH_PROPERTYPUTREF);
    OwnedVariant result;
    EXCEPINFO exception{};
    UINT argError = 0;
    HRESULT hr = object_->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : &result.v,
                                 &exception, &argError);
    // A by-reference slot is only a pointer to held[i]; it owns nothing.
    for (OwnedVariant& slot : slots)
        if (slot.v.vt == (VT_BYREF | VT_VARIANT)) slot.v.vt = VT_EMPTY;
    std::optional<ScriptError> failure;
    if (FAILED(hr)) failure = dispatchError(hr, exception, name);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    // What the member left in a by-reference argument lands in the variable,
    // also when the call failed (it then holds the value passed in).
    for (size_t i = 0; i < n; ++i)
        if (args[i].variable && !(put && i == n - 1)) *args[i].variable = fromVariant(held[i].v);
    if (failure) throw *failure;
    return fromVariant(result.v);
}

} // namespace host
