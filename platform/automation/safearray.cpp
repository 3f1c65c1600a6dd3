/*
 * SAFEARRAY: arrays of one element type with up to 65,535 dimensions, each
 * with its own lower bound, as the published layout has them. A descriptor
 * made here sits 16 bytes into its allocation, the element type in the four
 * bytes before it (FADF_HAVEVARTYPE), so that SafeArrayGetVartype works for
 * any array made by SafeArrayCreate. Elements that own something (strings,
 * interfaces, variants) are freed and copied as a VARIANT's are.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/automation/automation.h"

namespace {

constexpr size_t kHeader = 16; // before the descriptor: the element type at -4

size_t elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

uint16_t featuresOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
    }
}

// The bound of the dimension counted from 1, left-most first.
SAFEARRAYBOUND& boundOf(SAFEARRAY* psa, UINT nDim) { return psa->rgsabound[psa->cDims - nDim]; }

// The element count, or false when it overflows what memory can hold.
bool elementCount(const SAFEARRAY* psa, size_t& count)
{
    count = 1;
    for (UINT d = 0; d < psa->cDims; ++d) {
        size_t n = psa->rgsabound[d].cElements;
        if (n && count > SIZE_MAX / n) return false;
        count *= n;
    }
    return psa->cbElements == 0 || count <= SIZE_MAX / psa->cbElements;
}

// The offset of an element; false for an index out of its bounds.
bool offsetOf(SAFEARRAY* psa, const LONG* rgIndices, size_t& offset)
{
    offset = 0;
    size_t stride = 1;
    for (UINT d = 1; d <= psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = boundOf(psa, d);
        int64_t i = int64_t(rgIndices[d - 1]) - b.lLbound;
        if (i < 0 || uint64_t(i) >= b.cElements) return false;
        offset += size_t(i) * stride;
        stride *= b.cElements;
    }
    offset *= psa->cbElements;
    return true;
}

void clearElement(uint16_t features, void* element)
{
    if (features & FADF_BSTR) {
        BSTR* text = static_cast<BSTR*>(element);
        SysFreeString(*text);
        *text = nullptr;
    } else if (features & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown** unknown = static_cast<IUnknown**>(element);
        if (*unknown) (*unknown)->Release();
        *unknown = nullptr;
    } else if (features & FADF_VARIANT) {
        VariantClear(static_cast<VARIANT*>(element));
    }
}

// Copies one element the way its type wants: strings duplicated, interfaces
// referenced once more, variants copied.
HRESULT copyElement(uint16_t features, size_t size, void* destination, const void* source)
{
    if (features & FADF_BSTR) {
        BSTR text = *static_cast<const BSTR*>(source);
        BSTR copy = text ? SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(destination) = copy;
        return S_OK;
    }
    if (features & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* unknown = *static_cast<IUnknown* const*>(source);
        if (unknown) unknown->AddRef();
        *static_cast<IUnknown**>(destination) = unknown;
        return S_OK;
    }
    if (features & FADF_VARIANT) {
        VARIANT* v = static_cast<VARIANT*>(destination);
        VariantInit(v);
        return VariantCopy(v, static_cast<const VARIANT*>(source));
    }
    std::memcpy(destination, source, size);
    return S_OK;
}

} // namespace

HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut) return E_POINTER;
    *ppsaOut = nullptr;
    if (cDims == 0 || cDims > 0xFFFF) return E_INVALIDARG;
    size_t bytes = kHeader + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    char* block = static_cast<char*>(std::calloc(1, bytes));
    if (!block) return E_OUTOFMEMORY;
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + kHeader);
    psa->cDims = uint16_t(cDims);
    *ppsaOut = psa;
    return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    size_t count;
    if (!elementCount(psa, count)) return E_OUTOFMEMORY;
    size_t bytes = count * psa->cbElements;
    void* data = std::calloc(bytes ? bytes : 1, 1);
    if (!data) return E_OUTOFMEMORY;
    psa->pvData = data;
    return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound)
{
    size_t size = elementSize(vt);
    if (!rgsabound || size == 0) return nullptr;
    SAFEARRAY* psa = nullptr;
    if (FAILED(SafeArrayAllocDescriptor(cDims, &psa))) return nullptr;
    psa->fFeatures = featuresOf(vt);
    psa->cbElements = ULONG(size);
    reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - 4)[0] = vt;
    // The caller's bounds are left-most first; the descriptor keeps them the other way.
    for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = rgsabound[d];
    if (FAILED(SafeArrayAllocData(psa))) {
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (!psa->pvData) return S_OK;
    size_t count;
    if (elementCount(psa, count) && (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)))
        for (size_t i = 0; i < count; ++i)
            clearElement(psa->fFeatures, static_cast<char*>(psa->pvData) + i * psa->cbElements);
    if (!(psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED))) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::free(reinterpret_cast<char*>(psa) - kHeader);
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    HRESULT hr = SafeArrayDestroyData(psa);
    if (FAILED(hr)) return hr;
    return SafeArrayDestroyDescriptor(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt) return E_INVALIDARG;
    if (psa->fFeatures & FADF_HAVEVARTYPE) *pvt = reinterpret_cast<const VARTYPE*>(reinterpret_cast<char*>(psa) - 4)[0];
    else if (psa->fFeatures & FADF_BSTR) *pvt = VT_BSTR;
    else if (psa->fFeatures & FADF_UNKNOWN) *pvt = VT_UNKNOWN;
    else if (psa->fFeatures & FADF_DISPATCH) *pvt = VT_DISPATCH;
    else if (psa->fFeatures & FADF_VARIANT) *pvt = VT_VARIANT;
    else return E_INVALIDARG;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = boundOf(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = boundOf(psa, nDim);
    *plUbound = LONG(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0xFFFFFFFFu) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData)
{
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    size_t offset;
    if (!offsetOf(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    *ppvData = static_cast<char*>(psa->pvData) + offset;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    size_t offset;
    if (!offsetOf(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    SafeArrayLock(psa);
    HRESULT hr = copyElement(psa->fFeatures, psa->cbElements, pv, static_cast<char*>(psa->pvData) + offset);
    SafeArrayUnlock(psa);
    return hr;
}

// For strings pv is the BSTR itself, for interfaces the interface pointer,
// otherwise a pointer to the value (a VARIANT* for VARIANTs).
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices) return E_INVALIDARG;
    size_t offset;
    if (!offsetOf(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    void* element = static_cast<char*>(psa->pvData) + offset;
    SafeArrayLock(psa);
    HRESULT hr = S_OK;
    if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
        // The new value is copied before the old one goes: it may be the same.
        void* source = pv;
        char copy[sizeof(void*)];
        hr = copyElement(psa->fFeatures, psa->cbElements, copy, &source);
        if (SUCCEEDED(hr)) {
            clearElement(psa->fFeatures, element);
            std::memcpy(element, copy, sizeof copy);
        }
    } else if (psa->fFeatures & FADF_VARIANT) {
        if (!pv) hr = E_INVALIDARG;
        else hr = VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(pv));
    } else if (!pv) {
        hr = E_INVALIDARG;
    } else {
        std::memcpy(element, pv, psa->cbElements);
    }
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    SAFEARRAY* copy = nullptr;
    HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
    if (FAILED(hr)) return hr;
    copy->fFeatures = uint16_t(psa->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE));
    copy->cbElements = psa->cbElements;
    VARTYPE vt;
    if (SUCCEEDED(SafeArrayGetVartype(psa, &vt))) {
        reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(copy) - 4)[0] = vt;
        copy->fFeatures |= FADF_HAVEVARTYPE;
    }
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    hr = SafeArrayAllocData(copy);
    if (FAILED(hr)) {
        SafeArrayDestroyDescriptor(copy);
        return hr;
    }
    size_t count;
    elementCount(psa, count);
    for (size_t i = 0; i < count && SUCCEEDED(hr); ++i)
        hr = copyElement(psa->fFeatures, psa->cbElements, static_cast<char*>(copy->pvData) + i * copy->cbElements,
                         static_cast<const char*>(psa->pvData) + i * psa->cbElements);
    if (FAILED(hr)) {
        SafeArrayDestroy(copy);
        return hr;
    }
    *ppsaOut = copy;
    return S_OK;
}

// New bounds for the right-most dimension (rgsabound[0]); the elements that
// remain keep their values, new ones are zero, the ones cut off are freed.
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew)
{
    if (!psa || !psaboundNew) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (psa->fFeatures & (FADF_FIXEDSIZE | FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)) return DISP_E_ARRAYISLOCKED;
    size_t before;
    if (!elementCount(psa, before)) return E_UNEXPECTED;
    SAFEARRAYBOUND old = psa->rgsabound[0];
    psa->rgsabound[0] = *psaboundNew;
    size_t after;
    if (!elementCount(psa, after)) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    for (size_t i = after; i < before; ++i)
        clearElement(psa->fFeatures, static_cast<char*>(psa->pvData) + i * psa->cbElements);
    size_t bytes = after * psa->cbElements;
    void* data = std::realloc(psa->pvData, bytes ? bytes : 1);
    if (!data) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    if (after > before) std::memset(static_cast<char*>(data) + before * psa->cbElements, 0, (after - before) * psa->cbElements);
    psa->pvData = data;
    return S_OK;
}
