/*
 * Invoke over the member table.
 *
 * Arguments arrive in reverse order. Each is brought to its parameter's
 * declared type: a reference to that very type (VT_BYREF | VT_I2 for a
 * 16-bit parameter) is handed to the member as it is, so the member writes
 * into the caller's variable; anything else is coerced into a temporary.
 * When the caller passed a reference to a variant (VT_BYREF | VT_VARIANT,
 * as script engines do for their variables), an in/out parameter's final
 * value is stored back into that variant after a successful call, if the
 * member changed it: an argument the member left alone keeps the caller's
 * value and type (a loop variable of 0.5 passed as a coordinate must not
 * come back as the 0 it was coerced to). An
 * argument that cannot be coerced stops the call before the member runs,
 * with its DISPPARAMS index in argErr.
 *
 * A member that fails leaves its error in the thread's error information;
 * a dispatch caller gets DISP_E_EXCEPTION and an EXCEPINFO made from it
 * (the information is consumed then; without an EXCEPINFO it stays for
 * GetErrorInfo).
 */
#include "component/automation/dispatcher.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "component/automation/member_table.h"
#include "platform/automation/ole_text.h"

namespace kanvo {

namespace {

const MemberSpec* memberFor(std::span<const MemberSpec> set, DISPID id, WORD flags)
{
    const MemberSpec* chosen = nullptr;
    for (const MemberSpec& m : membersWithId(set, id)) {
        // The properties hold text and numbers, not objects:
        // DISPATCH_PROPERTYPUTREF finds nothing.
        bool put = flags & DISPATCH_PROPERTYPUT;
        if (m.kind == INVOKE_PROPERTYPUT && put) return &m;
        if (m.kind != INVOKE_PROPERTYPUT && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) chosen = &m;
    }
    return chosen;
}

// The slot pointing into a variant's value of type vt (by value or through
// its reference).
ArgSlot slotInto(VARIANT& v, VARTYPE vt, bool throughReference)
{
    ArgSlot slot;
    if (throughReference) {
        slot.i2 = static_cast<int16_t*>(v.byref);
        return slot;
    }
    switch (vt) {
    case VT_I2: slot.i2 = &v.iVal; break;
    // LONG is long on Windows: another 32-bit type than int32_t.
    case VT_I4: slot.i4 = reinterpret_cast<int32_t*>(&v.lVal); break;
    default: slot.bstr = &v.bstrVal; break;
    }
    return slot;
}

void fillException(EXCEPINFO* excepInfo, HRESULT code)
{
    std::memset(excepInfo, 0, sizeof *excepInfo);
    excepInfo->scode = code;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&excepInfo->bstrSource);
        info->GetDescription(&excepInfo->bstrDescription);
        info->GetHelpFile(&excepInfo->bstrHelpFile);
        info->GetHelpContext(&excepInfo->dwHelpContext);
        info->Release();
    }
    if (!excepInfo->bstrSource) excepInfo->bstrSource = SysAllocString(oleText(u"Kanvo").c_str());
    if (!excepInfo->bstrDescription) {
        // A failure without a description still says what it was.
        char text[48];
        std::snprintf(text, sizeof text, "Automation error 0x%08X", static_cast<unsigned>(code));
        std::u16string wide(text, text + std::strlen(text));
        excepInfo->bstrDescription = SysAllocString(oleText(wide).c_str());
    }
}

// The call's temporaries: one owned variant per parameter, and for each
// one to be stored back its value as the member received it; all cleared
// however the call ends.
struct CallFrame {
    std::array<VARIANT, kMaxParams> temporaries;
    std::array<VARIANT, kMaxParams> received;
    std::array<VARIANT*, kMaxParams> writeBack{};
    std::array<ArgSlot, kMaxParams> slots{};
    CallFrame()
    {
        for (VARIANT& v : temporaries) VariantInit(&v);
        for (VARIANT& v : received) VariantInit(&v);
    }
    ~CallFrame()
    {
        for (VARIANT& v : temporaries) VariantClear(&v);
        for (VARIANT& v : received) VariantClear(&v);
    }
};

// Two values of one parameter type (VT_I2, VT_I4 or VT_BSTR) are the same;
// a null BSTR is the empty text.
bool sameValue(const VARIANT& a, const VARIANT& b)
{
    switch (a.vt) {
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    default: {
        UINT bytes = SysStringByteLen(a.bstrVal);
        return bytes == SysStringByteLen(b.bstrVal) && (bytes == 0 || std::memcmp(a.bstrVal, b.bstrVal, bytes) == 0);
    }
    }
}

HRESULT checkNamedArguments(const MemberSpec& member, const DISPPARAMS& params)
{
    if (params.cNamedArgs == 0) return S_OK;
    if (member.kind == INVOKE_PROPERTYPUT && params.cNamedArgs == 1 && params.rgdispidNamedArgs &&
        params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)
        return S_OK;
    return DISP_E_NONAMEDARGS;
}

HRESULT prepareArgument(const ParamSpec& param, VARIANT& arg, CallFrame& frame, size_t position)
{
    VARTYPE reference = VT_BYREF | param.vt;
    if (param.byReference() && arg.vt == reference) {
        if (!arg.byref) return DISP_E_TYPEMISMATCH;
        frame.slots[position] = slotInto(arg, param.vt, true);
        return S_OK;
    }
    VARIANT* writeBack = nullptr;
    if (param.byReference() && arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal) {
        VARIANT* inner = arg.pvarVal;
        if (inner->vt == reference && inner->byref) {
            frame.slots[position] = slotInto(*inner, param.vt, true);
            return S_OK;
        }
        // A reference to some other type stays as it is: there is no sound
        // way to store a converted value through it.
        if (!(inner->vt & VT_BYREF)) writeBack = inner;
    }
    VARIANT& temporary = frame.temporaries[position];
    HRESULT hr = VariantChangeType(&temporary, &arg, 0, param.vt);
    if (FAILED(hr)) return hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
    frame.slots[position] = slotInto(temporary, param.vt, false);
    if (writeBack) {
        hr = VariantCopy(&frame.received[position], &temporary);
        if (FAILED(hr)) return hr;
        frame.writeBack[position] = writeBack;
    }
    return S_OK;
}

HRESULT invokeChecked(_ctlKanvo& target, const MemberSpec& member, WORD /*flags*/, DISPPARAMS& params,
                      VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    size_t argumentCount = member.argumentCount();
    if (member.params.size() > kMaxParams) return E_UNEXPECTED;
    if (params.cArgs != argumentCount) return DISP_E_BADPARAMCOUNT;
    if (argumentCount > 0 && !params.rgvarg) return E_INVALIDARG;
    HRESULT hr = checkNamedArguments(member, params);
    if (FAILED(hr)) return hr;

    CallFrame frame;
    for (size_t i = 0; i < argumentCount; ++i) {
        size_t index = params.cArgs - 1 - i;
        hr = prepareArgument(member.params[i], params.rgvarg[index], frame, i);
        if (FAILED(hr)) {
            if (argErr) *argErr = static_cast<UINT>(index);
            return hr;
        }
    }
    const ParamSpec* resultSpec = member.result();
    if (resultSpec) {
        VARIANT& slot = frame.temporaries[argumentCount];
        slot.vt = resultSpec->vt; // zero value: 0, or a null BSTR
        frame.slots[argumentCount] = slotInto(slot, resultSpec->vt, false);
    }

    // What the thread's error information holds now belongs to an earlier
    // failure; it must not pass for this call's. (Our own object clears it
    // too, but ITypeInfo::Invoke may be handed another implementation.)
    SetErrorInfo(0, nullptr);
    hr = member.call(target, frame.slots.data());
    if (FAILED(hr)) {
        if (!excepInfo) return DISP_E_EXCEPTION;
        fillException(excepInfo, hr);
        return DISP_E_EXCEPTION;
    }
    for (size_t i = 0; i < argumentCount; ++i) {
        VARIANT* destination = frame.writeBack[i];
        if (destination && !sameValue(frame.received[i], frame.temporaries[i])) {
            VariantClear(destination);
            *destination = frame.temporaries[i];
            VariantInit(&frame.temporaries[i]);
        }
    }
    if (resultSpec && result) {
        *result = frame.temporaries[argumentCount];
        VariantInit(&frame.temporaries[argumentCount]);
    }
    return hr;
}

} // namespace

HRESULT getIDsOfNames(std::span<const MemberSpec> set, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (count == 0) return S_OK;
    if (!names || !ids) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    std::u16string memberName = fromOleText(names[0]);
    const MemberSpec* found = nullptr;
    for (const MemberSpec& m : set) {
        if (sameName(m.name, memberName)) {
            found = &m;
            break;
        }
    }
    if (!found) return DISP_E_UNKNOWNNAME;
    ids[0] = found->id;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        std::u16string paramName = fromOleText(names[i]);
        // Parameters of every member under this name: a property's get and put.
        for (const MemberSpec& m : membersWithId(set, found->id)) {
            for (size_t p = 0; p < m.argumentCount() && ids[i] == DISPID_UNKNOWN; ++p)
                if (sameName(m.params[p].name, paramName)) ids[i] = static_cast<DISPID>(p);
        }
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT invokeMember(_ctlKanvo& target, std::span<const MemberSpec> set, DISPID id, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    const MemberSpec* member = memberFor(set, id, flags);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (result) VariantInit(result);
    try {
        return invokeChecked(target, *member, flags, params ? *params : none, result, excepInfo, argErr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace kanvo
