/*
 * The automation object model's binary interface: the types and calls that a
 * host and an in-process server exchange, laid out as the published ABI has
 * them (a VARIANT is 24 bytes on 64-bit, a BSTR points at UTF-16 text preceded
 * by its 32-bit byte length, interfaces are tables of operations in their
 * published order). The declarations are the public header's,
 * include/kanvo/kanvo.h, so the library is built from what integrators
 * include; this header holds them to the published layout.
 */
#ifndef KANVO_PLATFORM_AUTOMATION_H
#define KANVO_PLATFORM_AUTOMATION_H

#include "kanvo/kanvo.h"

#ifdef __cplusplus
#define KANVO_LAYOUT_ASSERT(condition, what) static_assert(condition, what)
#else
#define KANVO_LAYOUT_ASSERT(condition, what) _Static_assert(condition, what)
#endif
KANVO_LAYOUT_ASSERT(sizeof(OLECHAR) == 2, "OLECHAR is a 16-bit code unit");
KANVO_LAYOUT_ASSERT(sizeof(GUID) == 16, "GUID is 16 bytes");
KANVO_LAYOUT_ASSERT(offsetof(GUID, Data4) == 8, "GUID's Data4 at 8");
KANVO_LAYOUT_ASSERT(sizeof(VARIANT) == 8 + 2 * sizeof(void*), "VARIANT is 24 bytes on 64-bit, 16 on 32-bit");
KANVO_LAYOUT_ASSERT(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8, "VARIANT's value at 8");
KANVO_LAYOUT_ASSERT(sizeof(DISPPARAMS) == 2 * sizeof(void*) + 8, "DISPPARAMS: two pointers, two counts");
KANVO_LAYOUT_ASSERT(offsetof(DISPPARAMS, cArgs) == 2 * sizeof(void*), "DISPPARAMS's counts after the pointers");
KANVO_LAYOUT_ASSERT(offsetof(EXCEPINFO, bstrSource) == sizeof(void*), "EXCEPINFO's texts after the two codes");
KANVO_LAYOUT_ASSERT(offsetof(EXCEPINFO, scode) == 7 * sizeof(void*), "EXCEPINFO's scode last");
KANVO_LAYOUT_ASSERT(sizeof(SAFEARRAYBOUND) == 8, "SAFEARRAYBOUND: count, lower bound");
KANVO_LAYOUT_ASSERT(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8,
                    "SAFEARRAY's counts");
KANVO_LAYOUT_ASSERT(offsetof(SAFEARRAY, pvData) == (sizeof(void*) == 8 ? 16 : 12), "SAFEARRAY's data pointer");
KANVO_LAYOUT_ASSERT(offsetof(SAFEARRAY, rgsabound) == offsetof(SAFEARRAY, pvData) + sizeof(void*),
                    "SAFEARRAY's bounds after the data pointer");
#undef KANVO_LAYOUT_ASSERT

/* ---- what the runtime has beyond the public header --------------------- */

/* On Windows all of it is the system's (oaidl.h, oleauto.h). */
#ifndef _WIN32

/* The member of a collection that gives its enumerator (IEnumVARIANT). */
#define DISPID_NEWENUM ((DISPID)-4)

#ifdef __cplusplus
extern "C" {
#endif
extern KANVO_EXPORT const IID IID_IEnumVARIANT; /* {00020404-0000-0000-C000-000000000046} */
#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && !defined(CINTERFACE)
/* What an automation collection's _NewEnum gives: its items one after another. */
struct IEnumVARIANT : IUnknown {
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;
};
#else
typedef struct IEnumVARIANT IEnumVARIANT;
typedef struct IEnumVARIANTVtbl {
    HRESULT (*QueryInterface)(IEnumVARIANT* self, REFIID riid, void** object);
    ULONG (*AddRef)(IEnumVARIANT* self);
    ULONG (*Release)(IEnumVARIANT* self);
    HRESULT (*Next)(IEnumVARIANT* self, ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched);
    HRESULT (*Skip)(IEnumVARIANT* self, ULONG celt);
    HRESULT (*Reset)(IEnumVARIANT* self);
    HRESULT (*Clone)(IEnumVARIANT* self, IEnumVARIANT** ppEnum);
} IEnumVARIANTVtbl;
struct IEnumVARIANT { const IEnumVARIANTVtbl* lpVtbl; };
#endif

/* The SAFEARRAY services are the public header's (exported). */

#endif /* not _WIN32 */

#endif
