/*
 * The automation object model's binary interface: the types and calls that a
 * host and an in-process server exchange, laid out as the published ABI has
 * them (a VARIANT is 24 bytes on 64-bit, a BSTR points at UTF-16 text preceded
 * by its 32-bit byte length, interfaces are tables of operations in their
 * published order). Usable from C and C++; in C++ the interfaces are abstract
 * classes without a virtual destructor, whose vtable is the same table of
 * operations a C caller sees through lpVtbl.
 */
#ifndef KANVO_PLATFORM_AUTOMATION_H
#define KANVO_PLATFORM_AUTOMATION_H

#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#else
#include <uchar.h>
#endif

#ifdef __cplusplus
#define KANVO_EXTERN_C extern "C"
#else
#define KANVO_EXTERN_C
#endif
#define KANVO_EXPORT __attribute__((visibility("default")))
#define KANVO_API KANVO_EXTERN_C KANVO_EXPORT

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int32_t BOOL;
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef uint32_t LCID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef double DATE;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#endif

/* HRESULT values. */
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802B)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Errors of the scripting runtime's own facility (0x800A....), as the
 * component raises them; the low 16 bits are the runtime's error number. */
#define KANVO_E_OVERFLOW ((HRESULT)0x800A0006)          /* 6 "Overflow" */
#define KANVO_E_FILENOTFOUND ((HRESULT)0x800A0035)      /* 53 "File not found" */
#define KANVO_E_PATHFILEACCESS ((HRESULT)0x800A004B)    /* 75 "Path/File access error" */
#define KANVO_E_ENTRYNOTFOUND ((HRESULT)0x800A01C5)     /* 453 "Can't find DLL entry point" */
#define KANVO_E_INVALIDPICTURE ((HRESULT)0x800A01E1)    /* 481 "Invalid picture" */

#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPID_NEWENUM ((DISPID)-4)

/* Invoke flags. */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

/* VariantChangeType flags. */
#define VARIANT_NOVALUEPROP 0x1
#define VARIANT_ALPHABOOL 0x2

/* Variant types. */
enum VARENUM {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_VOID = 24, VT_HRESULT = 25, VT_PTR = 26, VT_USERDEFINED = 29,
    VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF
};

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
struct ITypeInfo;
struct IEnumVARIANT;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo;
#endif

/* SAFEARRAY: a descriptor followed by one bound per dimension. The bounds
 * are stored last dimension first (rgsabound[0] is the right-most one, the
 * one SafeArrayRedim changes); the elements lie with the left-most index
 * varying fastest. */
typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

typedef struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

/* fFeatures */
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

typedef struct VARIANT VARIANT;
typedef VARIANT VARIANTARG;
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        uint8_t bVal;
        int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        uint8_t* pbVal;
        int16_t* piVal;
        int32_t* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        SAFEARRAY* parray;
        SAFEARRAY** pparray;
        void* byref;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
};

typedef struct DISPPARAMS {
    VARIANTARG* rgvarg;        /* arguments in reverse order */
    DISPID* rgdispidNamedArgs; /* dispatch identifiers of the named arguments */
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO EXCEPINFO;
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

/* Published interface identifiers. */
#ifdef __cplusplus
extern "C" {
#endif
extern KANVO_EXPORT const IID IID_IUnknown;        /* {00000000-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IClassFactory;   /* {00000001-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IDispatch;       /* {00020400-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_ITypeInfo;       /* {00020401-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IErrorInfo;      /* {1CF2B120-547D-101B-8E65-08002B2BD119} */
extern KANVO_EXPORT const IID IID_ICreateErrorInfo;/* {22F03340-547D-101B-8E65-08002B2BD119} */
extern KANVO_EXPORT const IID IID_ISupportErrorInfo;/* {DF0B3D60-548F-101B-8E65-08002B2BD119} */
extern KANVO_EXPORT const IID IID_IEnumVARIANT;   /* {00020404-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_NULL;
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

// What an automation collection's _NewEnum (DISPID_NEWENUM) gives: its
// items one after another.
struct IEnumVARIANT : IUnknown {
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

#else /* C: the same tables of operations, reached through lpVtbl. */

typedef struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown* self, REFIID riid, void** object);
    ULONG (*AddRef)(IUnknown* self);
    ULONG (*Release)(IUnknown* self);
} IUnknownVtbl;
struct IUnknown { const IUnknownVtbl* lpVtbl; };

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory* self, REFIID riid, void** object);
    ULONG (*AddRef)(IClassFactory* self);
    ULONG (*Release)(IClassFactory* self);
    HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, REFIID riid, void** object);
    HRESULT (*LockServer)(IClassFactory* self, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory { const IClassFactoryVtbl* lpVtbl; };

typedef struct IDispatchVtbl {
    HRESULT (*QueryInterface)(IDispatch* self, REFIID riid, void** object);
    ULONG (*AddRef)(IDispatch* self);
    ULONG (*Release)(IDispatch* self);
    HRESULT (*GetTypeInfoCount)(IDispatch* self, UINT* count);
    HRESULT (*GetTypeInfo)(IDispatch* self, UINT index, LCID lcid, ITypeInfo** typeInfo);
    HRESULT (*GetIDsOfNames)(IDispatch* self, REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (*Invoke)(IDispatch* self, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
} IDispatchVtbl;
struct IDispatch { const IDispatchVtbl* lpVtbl; };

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

typedef struct IErrorInfo IErrorInfo;
typedef struct IErrorInfoVtbl {
    HRESULT (*QueryInterface)(IErrorInfo* self, REFIID riid, void** object);
    ULONG (*AddRef)(IErrorInfo* self);
    ULONG (*Release)(IErrorInfo* self);
    HRESULT (*GetGUID)(IErrorInfo* self, GUID* guid);
    HRESULT (*GetSource)(IErrorInfo* self, BSTR* source);
    HRESULT (*GetDescription)(IErrorInfo* self, BSTR* description);
    HRESULT (*GetHelpFile)(IErrorInfo* self, BSTR* helpFile);
    HRESULT (*GetHelpContext)(IErrorInfo* self, DWORD* helpContext);
} IErrorInfoVtbl;
struct IErrorInfo { const IErrorInfoVtbl* lpVtbl; };
typedef struct ICreateErrorInfo ICreateErrorInfo;

#endif

/* BSTR: the text is preceded by its length in bytes (32-bit) and followed by
 * a NUL character that the length does not count. A null BSTR is the empty
 * text. Memory comes from the C library's allocator. */
KANVO_API BSTR SysAllocString(const OLECHAR* text);
KANVO_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
KANVO_API BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
KANVO_API void SysFreeString(BSTR text);
KANVO_API UINT SysStringLen(BSTR text);
KANVO_API UINT SysStringByteLen(BSTR text);

/* VARIANT services. */
KANVO_API void VariantInit(VARIANT* v);
KANVO_API HRESULT VariantClear(VARIANT* v);
KANVO_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
KANVO_API HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags, VARTYPE vt);

/* SAFEARRAY services. Indexes (rgIndices) come one per dimension, left-most
 * dimension first, as the bounds given to SafeArrayCreate do; nDim counts
 * from 1, the left-most dimension. Element access copies strings, variants
 * and interfaces as a VARIANT would. Memory comes from the C library's
 * allocator. */
KANVO_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
KANVO_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
KANVO_API HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut);
KANVO_API HRESULT SafeArrayAllocData(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayDestroyData(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
KANVO_API UINT SafeArrayGetDim(SAFEARRAY* psa);
KANVO_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
KANVO_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
KANVO_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
KANVO_API HRESULT SafeArrayLock(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
KANVO_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
KANVO_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData);
KANVO_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
KANVO_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
KANVO_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
KANVO_API HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew);

/* Error information of the current thread. */
KANVO_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
KANVO_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
KANVO_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);

/* Class creation through the registry of in-process servers. */
#define CLSCTX_INPROC_SERVER 0x1
KANVO_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
KANVO_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

#endif
