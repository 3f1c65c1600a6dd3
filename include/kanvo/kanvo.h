/*
 * kanvo/kanvo.h: Kanvo's public interface, for programs in C and C++.
 *
 * Kanvo is an automation server: libkanvo.so hands out objects of the class
 * ctlKanvo, which a program reaches late bound through IDispatch (member
 * names, dispatch identifiers, VARIANT arguments) or through the dual
 * interfaces _ctlKanvo and _ctlKanvo2 (tables of operations, one per
 * member). This header declares, with the binary layout of the published
 * automation ABI on 64-bit Linux:
 *   - the ABI types: HRESULT, GUID, BSTR, VARIANT, SAFEARRAY, DISPPARAMS,
 *     EXCEPINFO, and the interfaces IUnknown, IClassFactory, IDispatch,
 *     IErrorInfo, ICreateErrorInfo, ISupportErrorInfo, _ctlKanvo and
 *     _ctlKanvo2;
 *   - the identifiers: the type library, the class, its two interfaces and
 *     the dispatch identifier of every member;
 *   - the entry points that libkanvo.so, libKANVjpeg.so and libGIFwrite.so
 *     export.
 * In C++ an interface is an abstract class whose virtual operations are
 * the table (ptr->Invoke(...)); in C, or with CINTERFACE defined, it is a
 * record whose lpVtbl points at the table (ptr->lpVtbl->Invoke(ptr, ...)).
 * Strings are 16-bit (UTF-16): OLECHAR is char16_t, never wchar_t.
 *
 * Link with -lkanvo (pkg-config: kanvo; CMake: find_package(Kanvo),
 * Kanvo::kanvo). The member reference is docs/reference.md.
 *
 * Kanvo's own code includes this header, so what it declares is what the
 * library is built from.
 */
#ifndef KANVO_KANVO_H
#define KANVO_KANVO_H

#include <stddef.h>
#include <stdint.h>

/* Linkage of the declarations below. */
#ifdef __cplusplus
#define KANVO_EXTERN_C extern "C"
#else
#define KANVO_EXTERN_C
#endif
#if defined(_WIN32)
#define KANVO_EXPORT /* a DLL's exports are listed in its .def file */
#elif defined(__GNUC__) || defined(__clang__)
#define KANVO_EXPORT __attribute__((visibility("default")))
#else
#define KANVO_EXPORT
#endif
/* An exported function of one of Kanvo's libraries. */
#define KANVO_API KANVO_EXTERN_C KANVO_EXPORT
/* The calling convention of the exports that Windows callers know as
 * __stdcall (the converter's, the GIF writer's and the in-process server's)
 * and of every interface's operations: on 32-bit Windows it is part of the
 * function's type, and a pointer to one must carry it. */
#if defined(_WIN32)
#define KANVO_STDCALL __stdcall
#else
#define KANVO_STDCALL
#endif
/* The symbol of such an export: its plain name, as the DLL exports it,
 * without 32-bit Windows's __stdcall decoration (name@bytes), so that a
 * program linked with the import library finds it; the convention, and so
 * who removes the arguments, stays __stdcall. */
#if defined(_WIN32) && !defined(_WIN64) && defined(__GNUC__)
#define KANVO_UNDECORATED(name) __asm__("_" #name)
#else
#define KANVO_UNDECORATED(name)
#endif

/* The C form of the interfaces: always in C, in C++ on request. */
#if !defined(__cplusplus) && !defined(CINTERFACE)
#define CINTERFACE
#endif

/* An unnamed union inside VARIANT: standard C11 and C++, an extension
 * that GCC and Clang accept quietly in C99. */
#if defined(__GNUC__) || defined(__clang__)
#define KANVO_NAMELESS __extension__
#else
#define KANVO_NAMELESS
#endif

#ifdef _WIN32
/* On Windows the types, the status values, VARIANT, the published
 * identifiers and interfaces and the automation runtime are the system's
 * own; this header adds only Kanvo's. */
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
#else

/* ---- Scalar types ---------------------------------------------------- */

typedef int32_t HRESULT;       /* status: negative is failure (see FAILED) */
typedef int32_t SCODE;         /* a status code, as EXCEPINFO holds it */
typedef uint32_t ULONG;        /* 32-bit unsigned */
typedef int32_t LONG;          /* 32-bit signed */
typedef uint32_t UINT;         /* 32-bit unsigned */
typedef int32_t INT;           /* 32-bit signed */
typedef uint32_t DWORD;        /* 32-bit unsigned */
typedef uint16_t WORD;         /* 16-bit unsigned */
typedef uint16_t USHORT;       /* 16-bit unsigned */
typedef int32_t BOOL;          /* 32-bit truth value: 0 false, non-zero true */
typedef int32_t DISPID;        /* a member's dispatch identifier */
typedef int32_t MEMBERID;      /* the same, as type information names it */
typedef uint32_t LCID;         /* a locale identifier; Kanvo ignores it, pass 0 */
typedef uint16_t VARTYPE;      /* the type tag of a VARIANT (enum VARENUM) */
typedef int16_t VARIANT_BOOL;  /* 16-bit truth value: 0 false, -1 true */
typedef double DATE;           /* days since 30 December 1899, time as fraction */

/* A 16-bit (UTF-16) code unit: char16_t in C++; in C uint_least16_t, which
 * is what C11's char16_t is, so u"text" literals fit. */
#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint_least16_t OLECHAR;
#endif
/* A BSTR points at UTF-16 text preceded by its length in bytes (32-bit)
 * and followed by a NUL that the length does not count. A null BSTR is the
 * empty text. Make and free them with SysAllocString... / SysFreeString. */
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;       /* a NUL-terminated UTF-16 string */
typedef const OLECHAR* LPCOLESTR; /* the same, read only */

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* ---- GUID ------------------------------------------------------------ */

/* A 128-bit identifier, {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}. */
typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;   /* an interface identifier */
typedef GUID CLSID; /* a class identifier */
/* Identifiers are passed by reference: a C++ reference, a C pointer. */
#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
/* Identifiers compare field by field. */
inline bool operator==(const GUID& a, const GUID& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#endif

/* ---- HRESULT values -------------------------------------------------- */

#define S_OK ((HRESULT)0)                          /* success */
#define S_FALSE ((HRESULT)1)                       /* success, answer "no" */
#define E_NOTIMPL ((HRESULT)0x80004001)            /* not implemented */
#define E_NOINTERFACE ((HRESULT)0x80004002)        /* QueryInterface: no such interface */
#define E_POINTER ((HRESULT)0x80004003)            /* a null pointer where one is needed */
#define E_FAIL ((HRESULT)0x80004005)               /* unspecified failure */
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)         /* an internal failure */
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)        /* out of memory */
#define E_INVALIDARG ((HRESULT)0x80070057)         /* an argument is invalid */
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110) /* CreateInstance: aggregation refused */
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111) /* DllGetClassObject: not our class */
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)  /* the class is not registered */
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)     /* no class of that programmatic name */
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)     /* the registered library cannot be loaded */
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)      /* the registered library has no class object */
#define SELFREG_E_CLASS ((HRESULT)0x80040201)      /* registration could not be written */
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001) /* Invoke: riid is not IID_NULL */
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003) /* no member with that DISPID and kind */
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004) /* a named argument is unknown */
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)  /* an argument cannot be coerced (argErr) */
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)   /* GetIDsOfNames: no member of that name */
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)   /* named arguments are not taken */
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)    /* a VARIANT of an unknown type */
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)     /* the member failed: see the EXCEPINFO */
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)      /* an argument does not fit its type */
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)      /* an index out of range */
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E) /* wrong number of arguments */
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F) /* a required argument is missing */
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D) /* a locked SAFEARRAY cannot be freed */
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802B) /* no such element in type information */
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* Dispatch identifiers with a fixed meaning. */
#define DISPID_UNKNOWN ((DISPID)-1)     /* GetIDsOfNames: a name not found */
#define DISPID_VALUE ((DISPID)0)        /* an object's default member */
#define DISPID_PROPERTYPUT ((DISPID)-3) /* the named argument of a property put */

/* Invoke's kinds of call (wFlags). */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

/* VariantChangeType's flags. */
#define VARIANT_NOVALUEPROP 0x1 /* do not ask an object for its default value */
#define VARIANT_ALPHABOOL 0x2   /* booleans to text as "True"/"False" */

/* ---- VARIANT --------------------------------------------------------- */

/* The type tag of a VARIANT; VT_BYREF or VT_ARRAY may be or-ed into it. */
enum VARENUM {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_VOID = 24, VT_HRESULT = 25, VT_PTR = 26, VT_SAFEARRAY = 27,
    VT_USERDEFINED = 29, VT_RECORD = 36,
    VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF
};

#if defined(__cplusplus) && !defined(CINTERFACE)
struct IUnknown;
struct IDispatch;
struct ITypeInfo;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo; /* type information: opaque here */
#endif

/* One dimension of a SAFEARRAY: its element count and lowest index. */
typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

/* An array descriptor: cDims dimensions (rgsabound holds cDims bounds, the
 * last dimension first, as the published layout has them), elements of
 * cbElements bytes at pvData; fFeatures says what the elements are
 * (FADF_...); cLocks counts the locks that keep pvData in place. */
typedef struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

/* SAFEARRAY features (fFeatures). */
#define FADF_AUTO 0x0001        /* on the stack: never freed */
#define FADF_STATIC 0x0002      /* static storage: never freed */
#define FADF_EMBEDDED 0x0004    /* inside a structure: never freed */
#define FADF_FIXEDSIZE 0x0010   /* may not be resized */
#define FADF_RECORD 0x0020      /* elements are records */
#define FADF_HAVEIID 0x0040     /* an IID precedes the descriptor */
#define FADF_HAVEVARTYPE 0x0080 /* a VARTYPE precedes the descriptor */
#define FADF_BSTR 0x0100        /* elements are BSTRs */
#define FADF_UNKNOWN 0x0200     /* elements are IUnknown pointers */
#define FADF_DISPATCH 0x0400    /* elements are IDispatch pointers */
#define FADF_VARIANT 0x0800     /* elements are VARIANTs */

/* A value of any automation type: vt says which member of the union holds
 * it. 24 bytes, the value at offset 8. With VT_BYREF the union holds a
 * pointer to the value (VT_BYREF | VT_VARIANT: a pointer to another
 * VARIANT, which is how scripts pass their variables). */
typedef struct VARIANT VARIANT;
typedef VARIANT VARIANTARG; /* a VARIANT passed as an argument */
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    KANVO_NAMELESS union {
        int64_t llVal;        /* VT_I8 */
        int32_t lVal;         /* VT_I4 */
        uint8_t bVal;         /* VT_UI1 */
        int16_t iVal;         /* VT_I2 */
        float fltVal;         /* VT_R4 */
        double dblVal;        /* VT_R8 */
        VARIANT_BOOL boolVal; /* VT_BOOL */
        SCODE scode;          /* VT_ERROR */
        DATE date;            /* VT_DATE */
        BSTR bstrVal;         /* VT_BSTR: owned by the VARIANT */
        IUnknown* punkVal;    /* VT_UNKNOWN: one reference owned */
        IDispatch* pdispVal;  /* VT_DISPATCH: one reference owned */
        SAFEARRAY* parray;    /* VT_ARRAY | type: owned */
        uint8_t* pbVal;       /* VT_BYREF | VT_UI1 */
        int16_t* piVal;       /* VT_BYREF | VT_I2 */
        int32_t* plVal;       /* VT_BYREF | VT_I4 */
        float* pfltVal;       /* VT_BYREF | VT_R4 */
        double* pdblVal;      /* VT_BYREF | VT_R8 */
        VARIANT_BOOL* pboolVal; /* VT_BYREF | VT_BOOL */
        SCODE* pscode;        /* VT_BYREF | VT_ERROR */
        BSTR* pbstrVal;       /* VT_BYREF | VT_BSTR */
        IUnknown** ppunkVal;  /* VT_BYREF | VT_UNKNOWN */
        IDispatch** ppdispVal; /* VT_BYREF | VT_DISPATCH */
        SAFEARRAY** pparray;  /* VT_BYREF | VT_ARRAY | type */
        VARIANT* pvarVal;     /* VT_BYREF | VT_VARIANT */
        void* byref;          /* any VT_BYREF */
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;            /* VT_RECORD; sets the union's size */
    };
};

/* Invoke's arguments: cArgs VARIANTs in rgvarg, the last argument first;
 * cNamedArgs of them (the first ones in rgvarg) named by the DISPIDs in
 * rgdispidNamedArgs. Kanvo takes named arguments only for a property put
 * (one, DISPID_PROPERTYPUT). */
typedef struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

/* What Invoke fills in when a member fails (DISP_E_EXCEPTION): scode is
 * the member's HRESULT, bstrSource and bstrDescription say who and what.
 * The caller frees the three BSTRs. */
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

#endif /* not _WIN32 */

/* Kanvo's own failures, in the scripting runtime's facility (0x800A....):
 * the low 16 bits are the runtime's error number. A failing member also
 * sets the thread's error information (GetErrorInfo), and an IDispatch
 * caller gets it in the EXCEPINFO, with the source "Kanvo". */
#define KANVO_E_OUTOFMEMORY ((HRESULT)0x800A0007)    /* 7 "Out of memory" */
#define KANVO_E_OVERFLOW ((HRESULT)0x800A0006)       /* 6 "Overflow" (outSize -32768, a path too long) */
#define KANVO_E_FILENOTFOUND ((HRESULT)0x800A0035)   /* 53 "File not found" (load; a library for a call) */
#define KANVO_E_PATHFILEACCESS ((HRESULT)0x800A004B) /* 75 "Path/File access error" (a save's log) */
#define KANVO_E_PATHNOTFOUND ((HRESULT)0x800A004C)   /* 76 "Path not found" (a save's log folder) */
#define KANVO_E_DISKFULL ((HRESULT)0x800A003D)       /* 61 "Disk full" (a save's log) */
#define KANVO_E_FILEEXISTS ((HRESULT)0x800A003A)     /* 58 "File already exists" (no free log name) */
#define KANVO_E_ENTRYNOTFOUND ((HRESULT)0x800A01C5)  /* 453 "Can't find DLL entry point" */
#define KANVO_E_INVALIDPICTURE ((HRESULT)0x800A01E1) /* 481 "Invalid picture" (load) */

/* ---- Identifiers ----------------------------------------------------- */

/* Initialisers of Kanvo's identifiers, for code that cannot take the
 * exported constants below (a program that loads libkanvo.so with dlopen). */
#define KANVO_LIBID_INIT {0xE4646FC0, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}}
#define KANVO_CLSID_INIT {0xE4646FBF, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}}
#define KANVO_IID_INIT {0xE4646FBE, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}}
#define KANVO_IID2_INIT {0x02D37CBF, 0xE320, 0x4C2C, {0xB1, 0x92, 0xBC, 0x94, 0x38, 0x36, 0x0C, 0xB9}}

/* The class's programmatic name (CLSIDFromProgID, CreateObject). */
#define KANVO_PROGID "Kanvo.ctlKanvo"
/* The type library's version and locale. */
#define KANVO_TYPELIB_MAJOR 1
#define KANVO_TYPELIB_MINOR 0
#define KANVO_TYPELIB_LCID 0
/* What kanvVersion answers. */
#define KANVO_VERSION_NUMBER 110

#ifdef __cplusplus
extern "C" {
#endif
extern KANVO_EXPORT const GUID LIBID_Kanvo;     /* type library Kanvo {E4646FC0-BC39-11D1-A1D7-020000000000} */
extern KANVO_EXPORT const CLSID CLSID_ctlKanvo; /* class ctlKanvo {E4646FBF-BC39-11D1-A1D7-020000000000} */
extern KANVO_EXPORT const IID IID__ctlKanvo;    /* dual interface _ctlKanvo {E4646FBE-BC39-11D1-A1D7-020000000000} */
extern KANVO_EXPORT const IID IID__ctlKanvo2;   /* dual interface _ctlKanvo2, the class's default, extending
                                                   _ctlKanvo {02D37CBF-E320-4C2C-B192-BC9438360CB9} */
#ifndef _WIN32
extern KANVO_EXPORT const IID IID_NULL;         /* all zero: Invoke's riid */
extern KANVO_EXPORT const IID IID_IUnknown;     /* {00000000-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IClassFactory; /* {00000001-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IDispatch;    /* {00020400-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_ITypeInfo;    /* {00020401-0000-0000-C000-000000000046} */
extern KANVO_EXPORT const IID IID_IErrorInfo;   /* {1CF2B120-547D-101B-8E65-08002B2BD119} */
extern KANVO_EXPORT const IID IID_ICreateErrorInfo; /* {22F03340-547D-101B-8E65-08002B2BD119} */
extern KANVO_EXPORT const IID IID_ISupportErrorInfo; /* {DF0B3D60-548F-101B-8E65-08002B2BD119} */
#endif
#ifdef __cplusplus
}
#endif

/* The members of _ctlKanvo, in the order of its operations, with their
 * dispatch identifiers: X(name, dispid). Arguments are by reference
 * (VT_BYREF of the type, or of a VARIANT holding a value that converts)
 * except the value of the property put; "-> type" is the result, which
 * Invoke returns as the call's value. I2 is 16-bit, I4 32-bit signed,
 * colours are I4 of the form 0x00BBGGRR. docs/reference.md tells each. */
#define KANVO_CTLKANVO_MEMBERS(X)                                                          \
    X(scratchPath, 0x40030009)      /* property get -> BSTR; put (BSTR, by value) */       \
    X(ReturnPath, 0x60030000)       /* (BSTR fullName) -> BSTR */                          \
    X(kanvLoadImage, 0x60030001)    /* (BSTR imageName) */                                 \
    X(kanvDrawLine, 0x60030002)     /* (I2 tx1, ty1, tx2, ty2, thick; I4 penColor) */      \
    X(kanvDrawPie, 0x60030003)      /* (I2 X1..Y4; I4 penColor, fillColor; I2 hollow) */   \
    X(kanvDrawArc, 0x60030004)      /* (as kanvDrawPie) */                                 \
    X(kanvDrawEllipse, 0x60030005)  /* (I2 X1, Y1, X2, Y2; I4 penColor, fillColor; I2 hollow) */ \
    X(kanvDrawRRect, 0x60030006)    /* (I2 X1, Y1, X2, Y2, rWidth, rHeight; I4 penColor, fillColor; I2 hollow) */ \
    X(kanvFloodFill, 0x60030007)    /* (I2 X1, Y1; I4 fillColor, replaceColor) */          \
    X(kanvDrawRect, 0x60030008)     /* (as kanvDrawEllipse) */                             \
    X(kanvTextHeight, 0x60030009)   /* (BSTR outStr, outFont; I2 outSize, italic, underline, strikeout; I4 params) -> I4 */ \
    X(kanvTextWidth, 0x6003000A)    /* (as kanvTextHeight) -> I4 */                        \
    X(kanvDrawText, 0x6003000B)     /* (BSTR outStr, outFont; I2 outSize, italic, underline, strikeout, tx, ty; I4 params) */ \
    X(kanvSaveImage, 0x6003000C)    /* (BSTR imageName) */                                 \
    X(kanvCopyBMP, 0x6003000D)      /* (BSTR inName, outName) */                           \
    X(kanvClearBuffer, 0x6003000E)  /* () */                                               \
    X(kanvSetTextMode, 0x60030010)  /* (I2 textmode) */                                    \
    X(kanvSetTextColor, 0x60030011) /* (I4 textColor) */                                   \
    X(kanvVersion, 0x60030012)      /* () -> I2, always 110 */
/* The members of _ctlKanvo2 of its own, after _ctlKanvo's, in the order of
 * its operations. A property put takes its value by value. A value out of
 * range is error 5 (0x800A0005); docs/reference.md tells each. */
#define KANVO_CTLKANVO2_MEMBERS(X)                                                         \
    X(kanvNewImage, 0x60030013)      /* (I4 width, height, color): a blank picture */      \
    X(kanvWidth, 0x60030014)         /* property get -> I4; 0 with no picture */           \
    X(kanvHeight, 0x60030015)        /* property get -> I4; 0 with no picture */           \
    X(kanvFontWeight, 0x60030016)    /* property get -> I4; put (I4 0 to 1000) */          \
    X(kanvTextBackColor, 0x60030017) /* property get -> I4; put (I4 colour) */             \
    X(kanvJpegQuality, 0x60030018)   /* property get -> I4; put (I4 1 to 100) */

/* KANVO_DISPID_<member>: the dispatch identifier of each member. No member
 * has 0x6003000F. */
enum KanvoDispid {
#define KANVO_DISPID_ENTRY_(name, id) KANVO_DISPID_##name = id,
    KANVO_CTLKANVO_MEMBERS(KANVO_DISPID_ENTRY_)
    KANVO_CTLKANVO2_MEMBERS(KANVO_DISPID_ENTRY_)
#undef KANVO_DISPID_ENTRY_
};

/* ---- Interfaces ------------------------------------------------------ */

/* The published interfaces: on Windows, the system's own. */
#ifndef _WIN32

#if defined(__cplusplus) && !defined(CINTERFACE)

/* Every object: interfaces by identifier, reference counting. */
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

/* A class object: makes instances (outer must be null: no aggregation). */
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

/* Late binding: names to DISPIDs, then calls by DISPID with VARIANTs.
 * riid is IID_NULL; lcid is ignored. */
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

/* A failure's description, from GetErrorInfo. */
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

/* The writable side of an error information object (CreateErrorInfo). */
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

/* Whether an object's failures through an interface set error information. */
struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

#else /* The C form: the same tables of operations, through lpVtbl. */

typedef struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown* self, REFIID riid, void** object);
    ULONG (*AddRef)(IUnknown* self);
    ULONG (*Release)(IUnknown* self);
} IUnknownVtbl;
/* Every object: interfaces by identifier, reference counting. */
struct IUnknown { const IUnknownVtbl* lpVtbl; };

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory* self, REFIID riid, void** object);
    ULONG (*AddRef)(IClassFactory* self);
    ULONG (*Release)(IClassFactory* self);
    HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, REFIID riid, void** object);
    HRESULT (*LockServer)(IClassFactory* self, BOOL lock);
} IClassFactoryVtbl;
/* A class object: makes instances (outer must be null: no aggregation). */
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
/* Late binding: names to DISPIDs, then calls by DISPID with VARIANTs.
 * riid is &IID_NULL; lcid is ignored. */
struct IDispatch { const IDispatchVtbl* lpVtbl; };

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
/* A failure's description, from GetErrorInfo. */
struct IErrorInfo { const IErrorInfoVtbl* lpVtbl; };

typedef struct ICreateErrorInfo ICreateErrorInfo;
typedef struct ICreateErrorInfoVtbl {
    HRESULT (*QueryInterface)(ICreateErrorInfo* self, REFIID riid, void** object);
    ULONG (*AddRef)(ICreateErrorInfo* self);
    ULONG (*Release)(ICreateErrorInfo* self);
    HRESULT (*SetGUID)(ICreateErrorInfo* self, REFGUID guid);
    HRESULT (*SetSource)(ICreateErrorInfo* self, LPOLESTR source);
    HRESULT (*SetDescription)(ICreateErrorInfo* self, LPOLESTR description);
    HRESULT (*SetHelpFile)(ICreateErrorInfo* self, LPOLESTR helpFile);
    HRESULT (*SetHelpContext)(ICreateErrorInfo* self, DWORD helpContext);
} ICreateErrorInfoVtbl;
/* The writable side of an error information object (CreateErrorInfo). */
struct ICreateErrorInfo { const ICreateErrorInfoVtbl* lpVtbl; };

typedef struct ISupportErrorInfo ISupportErrorInfo;
typedef struct ISupportErrorInfoVtbl {
    HRESULT (*QueryInterface)(ISupportErrorInfo* self, REFIID riid, void** object);
    ULONG (*AddRef)(ISupportErrorInfo* self);
    ULONG (*Release)(ISupportErrorInfo* self);
    HRESULT (*InterfaceSupportsErrorInfo)(ISupportErrorInfo* self, REFIID riid);
} ISupportErrorInfoVtbl;
/* Whether an object's failures through an interface set error information. */
struct ISupportErrorInfo { const ISupportErrorInfoVtbl* lpVtbl; };

#endif

#endif /* not _WIN32 */

/* Kanvo's own interfaces, on every platform: their operations take the
 * platform's convention for interfaces (KANVO_STDCALL: __stdcall on Windows). */
#if defined(__cplusplus) && !defined(CINTERFACE)

/* ctlKanvo's dual interface: IDispatch, then one operation per member in
 * the order of KANVO_CTLKANVO_MEMBERS. Arguments are pointers to the
 * caller's variables, which a member may change (the text members write
 * outStr and outFont back); a result is the last, output-only parameter. */
struct _ctlKanvo : IDispatch {
    virtual HRESULT KANVO_STDCALL get_scratchPath(BSTR* result) = 0;
    virtual HRESULT KANVO_STDCALL put_scratchPath(BSTR value) = 0;
    virtual HRESULT KANVO_STDCALL ReturnPath(BSTR* fullName, BSTR* result) = 0;
    virtual HRESULT KANVO_STDCALL kanvLoadImage(BSTR* imageName) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick,
                                               int32_t* penColor) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                              int16_t* hollow) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                              int16_t* hollow) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                                  int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth,
                                                int16_t* rHeight, int32_t* penColor, int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT KANVO_STDCALL kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                               int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT KANVO_STDCALL kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                                 int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                                int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                               int16_t* underline, int16_t* strikeout, int16_t* tx, int16_t* ty,
                                               int32_t* params) = 0;
    virtual HRESULT KANVO_STDCALL kanvSaveImage(BSTR* imageName) = 0;
    virtual HRESULT KANVO_STDCALL kanvCopyBMP(BSTR* inName, BSTR* outName) = 0;
    virtual HRESULT KANVO_STDCALL kanvClearBuffer() = 0;
    virtual HRESULT KANVO_STDCALL kanvSetTextMode(int16_t* textmode) = 0;
    virtual HRESULT KANVO_STDCALL kanvSetTextColor(int32_t* textColor) = 0;
    virtual HRESULT KANVO_STDCALL kanvVersion(int16_t* result) = 0;
};
/* The class's default interface: _ctlKanvo's table as it is, then one
 * operation per member of KANVO_CTLKANVO2_MEMBERS (a property's get and put
 * as two). QueryInterface for either interface gives the same object. */
struct _ctlKanvo2 : _ctlKanvo {
    virtual HRESULT KANVO_STDCALL kanvNewImage(int32_t* width, int32_t* height, int32_t* color) = 0;
    virtual HRESULT KANVO_STDCALL get_kanvWidth(int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL get_kanvHeight(int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL get_kanvFontWeight(int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL put_kanvFontWeight(int32_t value) = 0;
    virtual HRESULT KANVO_STDCALL get_kanvTextBackColor(int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL put_kanvTextBackColor(int32_t value) = 0;
    virtual HRESULT KANVO_STDCALL get_kanvJpegQuality(int32_t* result) = 0;
    virtual HRESULT KANVO_STDCALL put_kanvJpegQuality(int32_t value) = 0;
};

#else /* The C form. */

typedef struct _ctlKanvo _ctlKanvo;
/* ctlKanvo's dual interface: IDispatch, then one operation per member in
 * the order of KANVO_CTLKANVO_MEMBERS. Arguments are pointers to the
 * caller's variables, which a member may change (the text members write
 * outStr and outFont back); a result is the last, output-only parameter. */
typedef struct _ctlKanvoVtbl {
    HRESULT (KANVO_STDCALL* QueryInterface)(_ctlKanvo* self, REFIID riid, void** object);
    ULONG (KANVO_STDCALL* AddRef)(_ctlKanvo* self);
    ULONG (KANVO_STDCALL* Release)(_ctlKanvo* self);
    HRESULT (KANVO_STDCALL* GetTypeInfoCount)(_ctlKanvo* self, UINT* count);
    HRESULT (KANVO_STDCALL* GetTypeInfo)(_ctlKanvo* self, UINT index, LCID lcid, ITypeInfo** typeInfo);
    HRESULT (KANVO_STDCALL* GetIDsOfNames)(_ctlKanvo* self, REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (KANVO_STDCALL* Invoke)(_ctlKanvo* self, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
    HRESULT (KANVO_STDCALL* get_scratchPath)(_ctlKanvo* self, BSTR* result);
    HRESULT (KANVO_STDCALL* put_scratchPath)(_ctlKanvo* self, BSTR value);
    HRESULT (KANVO_STDCALL* ReturnPath)(_ctlKanvo* self, BSTR* fullName, BSTR* result);
    HRESULT (KANVO_STDCALL* kanvLoadImage)(_ctlKanvo* self, BSTR* imageName);
    HRESULT (KANVO_STDCALL* kanvDrawLine)(_ctlKanvo* self, int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2,
                                          int16_t* thick, int32_t* penColor);
    HRESULT (KANVO_STDCALL* kanvDrawPie)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3,
                                         int16_t* Y3, int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                         int16_t* hollow);
    HRESULT (KANVO_STDCALL* kanvDrawArc)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3,
                                         int16_t* Y3, int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                         int16_t* hollow);
    HRESULT (KANVO_STDCALL* kanvDrawEllipse)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2,
                                             int32_t* penColor, int32_t* fillColor, int16_t* hollow);
    HRESULT (KANVO_STDCALL* kanvDrawRRect)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2,
                                           int16_t* rWidth, int16_t* rHeight, int32_t* penColor, int32_t* fillColor,
                                           int16_t* hollow);
    HRESULT (KANVO_STDCALL* kanvFloodFill)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor);
    HRESULT (KANVO_STDCALL* kanvDrawRect)(_ctlKanvo* self, int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2,
                                          int32_t* penColor, int32_t* fillColor, int16_t* hollow);
    HRESULT (KANVO_STDCALL* kanvTextHeight)(_ctlKanvo* self, BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                            int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result);
    HRESULT (KANVO_STDCALL* kanvTextWidth)(_ctlKanvo* self, BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                           int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result);
    HRESULT (KANVO_STDCALL* kanvDrawText)(_ctlKanvo* self, BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                          int16_t* underline, int16_t* strikeout, int16_t* tx, int16_t* ty, int32_t* params);
    HRESULT (KANVO_STDCALL* kanvSaveImage)(_ctlKanvo* self, BSTR* imageName);
    HRESULT (KANVO_STDCALL* kanvCopyBMP)(_ctlKanvo* self, BSTR* inName, BSTR* outName);
    HRESULT (KANVO_STDCALL* kanvClearBuffer)(_ctlKanvo* self);
    HRESULT (KANVO_STDCALL* kanvSetTextMode)(_ctlKanvo* self, int16_t* textmode);
    HRESULT (KANVO_STDCALL* kanvSetTextColor)(_ctlKanvo* self, int32_t* textColor);
    HRESULT (KANVO_STDCALL* kanvVersion)(_ctlKanvo* self, int16_t* result);
} _ctlKanvoVtbl;
struct _ctlKanvo { const _ctlKanvoVtbl* lpVtbl; };
typedef struct _ctlKanvo2 _ctlKanvo2;
/* The class's default interface: _ctlKanvo's table as it is (call those
 * operations as k->lpVtbl->base.kanvLoadImage((_ctlKanvo*)k, ...)), then its
 * own, in the order of KANVO_CTLKANVO2_MEMBERS. */
typedef struct _ctlKanvo2Vtbl {
    _ctlKanvoVtbl base;
    HRESULT (KANVO_STDCALL* kanvNewImage)(_ctlKanvo2* self, int32_t* width, int32_t* height, int32_t* color);
    HRESULT (KANVO_STDCALL* get_kanvWidth)(_ctlKanvo2* self, int32_t* result);
    HRESULT (KANVO_STDCALL* get_kanvHeight)(_ctlKanvo2* self, int32_t* result);
    HRESULT (KANVO_STDCALL* get_kanvFontWeight)(_ctlKanvo2* self, int32_t* result);
    HRESULT (KANVO_STDCALL* put_kanvFontWeight)(_ctlKanvo2* self, int32_t value);
    HRESULT (KANVO_STDCALL* get_kanvTextBackColor)(_ctlKanvo2* self, int32_t* result);
    HRESULT (KANVO_STDCALL* put_kanvTextBackColor)(_ctlKanvo2* self, int32_t value);
    HRESULT (KANVO_STDCALL* get_kanvJpegQuality)(_ctlKanvo2* self, int32_t* result);
    HRESULT (KANVO_STDCALL* put_kanvJpegQuality)(_ctlKanvo2* self, int32_t value);
} _ctlKanvo2Vtbl;
struct _ctlKanvo2 { const _ctlKanvo2Vtbl* lpVtbl; };

#endif

/* ---- libkanvo.so: the in-process server ----------------------------- */

/* The class object (an IClassFactory, for riid IID_IClassFactory or
 * IID_IUnknown) of ctlKanvo; CLASS_E_CLASSNOTAVAILABLE for another class. */
KANVO_API HRESULT KANVO_STDCALL DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
/* S_OK when no object, class object reference or server lock is alive,
 * else S_FALSE. */
KANVO_API HRESULT KANVO_STDCALL DllCanUnloadNow(void);
/* Registers ctlKanvo (CLSID, programmatic name, this library's path) in
 * the registry folder (KANVO_REGISTRY; on Windows the system's registry,
 * with the type library); a failure sets error information. */
KANVO_API HRESULT KANVO_STDCALL DllRegisterServer(void);
/* Removes that registration. */
KANVO_API HRESULT KANVO_STDCALL DllUnregisterServer(void);
/* An item of the version block by name ("FileVersion", "ProductVersion",
 * "InternalName", "OriginalFilename", "OLESelfRegister", "CompanyName",
 * "ProductName", "FileDescription", "LegalCopyright", "FixedFileVersion",
 * "FixedProductVersion"); null for an unknown name. Static text. */
KANVO_API const char* KanvoVersionString(const char* key);

/* ---- libkanvo.so: the automation runtime ---------------------------- */

#ifndef _WIN32

/* A new BSTR holding a copy of NUL-terminated text; null for null text or
 * when memory runs out. */
KANVO_API BSTR SysAllocString(const OLECHAR* text);
/* A new BSTR of length characters, copied from text (left zero when text
 * is null). */
KANVO_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
/* A new BSTR of byteLength bytes, copied from bytes (zero when null): the
 * form that 8-bit text takes in a BSTR (BMPTOGIF's names). */
KANVO_API BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
/* Frees a BSTR; null is fine. */
KANVO_API void SysFreeString(BSTR text);
/* The length in 16-bit characters (0 for null). */
KANVO_API UINT SysStringLen(BSTR text);
/* The length in bytes (0 for null). */
KANVO_API UINT SysStringByteLen(BSTR text);

/* Makes a VARIANT empty (VT_EMPTY) without freeing anything. */
KANVO_API void VariantInit(VARIANT* v);
/* Frees what a VARIANT owns (text, references, arrays) and empties it. */
KANVO_API HRESULT VariantClear(VARIANT* v);
/* A deep copy of source into destination, which is cleared first. */
KANVO_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
/* source converted to type vt into destination (which may be source);
 * DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when it does not convert. */
KANVO_API HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t flags, VARTYPE vt);

/* The thread's error information: set, take (S_FALSE and null when there
 * is none; taking it clears it), and make a new one to fill and set. */
KANVO_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
KANVO_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
KANVO_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);

/* Class creation through the registry of in-process servers. */
#define CLSCTX_INPROC_SERVER 0x1
/* The CLSID registered for a programmatic name ("Kanvo.ctlKanvo");
 * CO_E_CLASSSTRING when there is none. */
KANVO_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
/* Loads the library registered for clsid and makes an object through its
 * class object; REGDB_E_CLASSNOTREG when the class is not registered. */
KANVO_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

/* The SAFEARRAY services. Indexes (rgIndices)
 * come one per dimension, left-most dimension first, as the bounds given to
 * SafeArrayCreate do; nDim counts from 1, the left-most dimension. Element
 * access copies strings, variants and interfaces as a VARIANT would. Memory
 * comes from the C library's allocator. Results as the platform's: E_INVALIDARG
 * for a null or mismatched argument, DISP_E_BADINDEX for an index outside
 * the bounds, DISP_E_ARRAYISLOCKED for a locked array that would be freed
 * or resized, E_OUTOFMEMORY. */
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

#endif /* not _WIN32 */

/* ---- libKANVjpeg.so: the JPEG converter ----------------------------- */

/* convertJPEG's results. */
#define KANVJPEG_CONVERT_OK 243
#define KANVJPEG_CONVERT_FAILED 1
/* Converts a BMP (8 or 24 bits) or GIF file into a JPEG (JFIF) file with
 * libjpeg's defaults (quality 75); both names are NUL-terminated file
 * names. KANVJPEG_CONVERT_OK, or KANVJPEG_CONVERT_FAILED with errno saying
 * why; the output is replaced only by a complete file. Messages go to
 * standard error. Link with -lKANVjpeg, or look it up with dlsym. */
KANVO_API int32_t KANVO_STDCALL convertJPEG(const char* bmpName, const char* jpegName) KANVO_UNDECORATED(convertJPEG);
/* convertJPEG at a JPEG quality of 1 to 100: at 75 the very same file;
 * any other quality fails (KANVJPEG_CONVERT_FAILED, errno EINVAL) before
 * either file is opened. */
KANVO_API int32_t KANVO_STDCALL convertJPEGQuality(const char* bmpName, const char* jpegName, int32_t quality)
    KANVO_UNDECORATED(convertJPEGQuality);
/* Converts "a56.bmp" into "a56.jpg" in the current folder; the arguments
 * are ignored. The same results as convertJPEG. */
KANVO_API int32_t KANVO_STDCALL testJPEG(int32_t a, int32_t b) KANVO_UNDECORATED(testJPEG);
/* a * b, the low 32 bits of the product. */
KANVO_API int32_t KANVO_STDCALL MyFirstDLLFunction(int32_t a, int32_t b) KANVO_UNDECORATED(MyFirstDLLFunction);

/* ---- libGIFwrite.so: the GIF writer --------------------------------- */

/* Writes a GIF89a file from a 24- or 8-bit BMP file. Each name is a BSTR
 * whose bytes are the 8-bit file name (SysAllocStringByteLen). 1 when the
 * GIF file is written, 0 otherwise (errno says why). Link with -lGIFwrite,
 * or look it up with dlsym. */
KANVO_API int32_t KANVO_STDCALL BMPTOGIF(BSTR* bmpName, BSTR* gifName) KANVO_UNDECORATED(BMPTOGIF);

#endif
