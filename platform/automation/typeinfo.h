/*
 * Type information: the records through which an object describes its
 * interface (TYPEATTR for the interface, FUNCDESC for each member, with an
 * ELEMDESC per parameter) and ITypeInfo, which hands them out. Laid out as
 * the published ABI has them on 64-bit; usable from C and C++.
 */
#ifndef KANVO_PLATFORM_TYPEINFO_H
#define KANVO_PLATFORM_TYPEINFO_H

#include "platform/automation/automation.h"

/* On Windows all of it is the system's (oaidl.h, through automation.h). */
#ifndef _WIN32

typedef int16_t SHORT;
typedef uint32_t HREFTYPE;
typedef uintptr_t ULONG_PTR;

#define MEMBERID_NIL ((MEMBERID)-1)

typedef enum TYPEKIND {
    TKIND_ENUM = 0, TKIND_RECORD = 1, TKIND_MODULE = 2, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5, TKIND_ALIAS = 6, TKIND_UNION = 7, TKIND_MAX = 8
} TYPEKIND;

typedef enum FUNCKIND {
    FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4
} FUNCKIND;

typedef enum INVOKEKIND {
    INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;

typedef enum CALLCONV {
    CC_FASTCALL = 0, CC_CDECL = 1, CC_MSCPASCAL = 2, CC_PASCAL = 2, CC_MACPASCAL = 3, CC_STDCALL = 4,
    CC_FPFASTCALL = 5, CC_SYSCALL = 6, CC_MPWCDECL = 7, CC_MPWPASCAL = 8, CC_MAX = 9
} CALLCONV;

/* Parameter flags. */
#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FLCID 0x04
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
#define PARAMFLAG_FHASCUSTDATA 0x40

/* Type flags. */
#define TYPEFLAG_FAPPOBJECT 0x0001
#define TYPEFLAG_FCANCREATE 0x0002
#define TYPEFLAG_FLICENSED 0x0004
#define TYPEFLAG_FPREDECLID 0x0008
#define TYPEFLAG_FHIDDEN 0x0010
#define TYPEFLAG_FCONTROL 0x0020
#define TYPEFLAG_FDUAL 0x0040
#define TYPEFLAG_FNONEXTENSIBLE 0x0080
#define TYPEFLAG_FOLEAUTOMATION 0x0100
#define TYPEFLAG_FRESTRICTED 0x0200
#define TYPEFLAG_FAGGREGATABLE 0x0400
#define TYPEFLAG_FREPLACEABLE 0x0800
#define TYPEFLAG_FDISPATCHABLE 0x1000

/* Flags of a class's implemented interfaces. */
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4

typedef struct TYPEDESC TYPEDESC;
struct TYPEDESC {
    union {
        TYPEDESC* lptdesc; /* VT_PTR, VT_SAFEARRAY: the type pointed at */
        void* lpadesc;     /* VT_CARRAY: an array description (not used here) */
        HREFTYPE hreftype; /* VT_USERDEFINED */
    };
    VARTYPE vt;
};

typedef struct PARAMDESCEX {
    ULONG cBytes;
    VARIANTARG varDefaultValue;
} PARAMDESCEX;

typedef struct PARAMDESC {
    PARAMDESCEX* pparamdescex; /* default value, with PARAMFLAG_FHASDEFAULT */
    USHORT wParamFlags;
} PARAMDESC;

typedef struct IDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
} IDLDESC;

typedef struct ELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
} ELEMDESC;

typedef struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
} FUNCDESC;

typedef struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
} TYPEATTR;

#ifdef __cplusplus

/* Operations this runtime does not use take these as opaque pointers. */
struct ITypeComp;
struct ITypeLib;
struct VARDESC;

struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** typeAttr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** typeComp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** funcDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** varDesc) = 0;
    virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* refType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) = 0;
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID memid, INVOKEKIND kind, BSTR* dllName, BSTR* name, WORD* ordinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE refType, ITypeInfo** typeInfo) = 0;
    virtual HRESULT AddressOfMember(MEMBERID memid, INVOKEKIND kind, void** address) = 0;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT GetMops(MEMBERID memid, BSTR* mops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** typeLib, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* typeAttr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* funcDesc) = 0;
    virtual void ReleaseVarDesc(VARDESC* varDesc) = 0;
};

#else

typedef struct ITypeInfoVtbl {
    HRESULT (*QueryInterface)(ITypeInfo* self, REFIID riid, void** object);
    ULONG (*AddRef)(ITypeInfo* self);
    ULONG (*Release)(ITypeInfo* self);
    HRESULT (*GetTypeAttr)(ITypeInfo* self, TYPEATTR** typeAttr);
    HRESULT (*GetTypeComp)(ITypeInfo* self, void** typeComp);
    HRESULT (*GetFuncDesc)(ITypeInfo* self, UINT index, FUNCDESC** funcDesc);
    HRESULT (*GetVarDesc)(ITypeInfo* self, UINT index, void** varDesc);
    HRESULT (*GetNames)(ITypeInfo* self, MEMBERID memid, BSTR* names, UINT maxNames, UINT* count);
    HRESULT (*GetRefTypeOfImplType)(ITypeInfo* self, UINT index, HREFTYPE* refType);
    HRESULT (*GetImplTypeFlags)(ITypeInfo* self, UINT index, INT* flags);
    HRESULT (*GetIDsOfNames)(ITypeInfo* self, LPOLESTR* names, UINT count, MEMBERID* ids);
    HRESULT (*Invoke)(ITypeInfo* self, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
    HRESULT (*GetDocumentation)(ITypeInfo* self, MEMBERID memid, BSTR* name, BSTR* docString,
                                DWORD* helpContext, BSTR* helpFile);
    HRESULT (*GetDllEntry)(ITypeInfo* self, MEMBERID memid, INVOKEKIND kind, BSTR* dllName, BSTR* name,
                           WORD* ordinal);
    HRESULT (*GetRefTypeInfo)(ITypeInfo* self, HREFTYPE refType, ITypeInfo** typeInfo);
    HRESULT (*AddressOfMember)(ITypeInfo* self, MEMBERID memid, INVOKEKIND kind, void** address);
    HRESULT (*CreateInstance)(ITypeInfo* self, IUnknown* outer, REFIID riid, void** object);
    HRESULT (*GetMops)(ITypeInfo* self, MEMBERID memid, BSTR* mops);
    HRESULT (*GetContainingTypeLib)(ITypeInfo* self, void** typeLib, UINT* index);
    void (*ReleaseTypeAttr)(ITypeInfo* self, TYPEATTR* typeAttr);
    void (*ReleaseFuncDesc)(ITypeInfo* self, FUNCDESC* funcDesc);
    void (*ReleaseVarDesc)(ITypeInfo* self, void* varDesc);
} ITypeInfoVtbl;
struct ITypeInfo { const ITypeInfoVtbl* lpVtbl; };

#endif

#endif /* not _WIN32 */

#endif
