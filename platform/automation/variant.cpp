/*
 * VARIANT life cycle: initialise, clear (freeing what the variant owns) and
 * copy (duplicating strings and arrays, adding references to interfaces). A variant
 * that holds a reference (VT_BYREF) owns nothing; its copy points at the
 * same place.
 */
#include "platform/automation/variant_type.h"

void VariantInit(VARIANT* v)
{
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
    v->brecVal.pRecInfo = nullptr;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v) return E_INVALIDARG;
    if (!automation::isValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
    if ((v->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
    }
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source) return E_INVALIDARG;
    if (destination == source) return S_OK;
    if (!automation::isValidVariantType(source->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(destination);
    if (FAILED(hr)) return hr;
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal),
                                             SysStringByteLen(source->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
        source->punkVal->AddRef();
    } else if ((source->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY && source->parray) {
        hr = SafeArrayCopy(source->parray, &copy.parray);
        if (FAILED(hr)) return hr;
    }
    *destination = copy;
    return S_OK;
}
