// typelib_check: Kanvo.dll's resources as Windows reads them. The program
// carries the resource script of Kanvo.dll (component/automation/kanvo.rc)
// and checks, through the system's own services: the type library in its
// TYPELIB resource (the library's attributes, the interfaces' flags and
// bases, every member's dispatch identifier against the public header's
// member lists, the class and its default interface), the identifier
// resource and the version block. One line per failed check; the exit
// status is the number of failures.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "tests/windows/check.h"
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "kanvo/kanvo.h"

namespace {

const GUID kLibid = KANVO_LIBID_INIT;
const GUID kClsid = KANVO_CLSID_INIT;
const GUID kIid = KANVO_IID_INIT;
const GUID kIid2 = KANVO_IID2_INIT;
const GUID kStdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct Member {
    const wchar_t* name;
    MEMBERID id;
};
#define KANVO_MEMBER_ROW_(name, id) {L"" #name, MEMBERID(id)},
const Member kMembers[] = {KANVO_CTLKANVO_MEMBERS(KANVO_MEMBER_ROW_)};
const Member kMembers2[] = {KANVO_CTLKANVO2_MEMBERS(KANVO_MEMBER_ROW_)};
#undef KANVO_MEMBER_ROW_

// The interface (vtable) view of a dual interface's type information.
ITypeInfo* interfaceView(ITypeInfo* dispatchView)
{
    HREFTYPE ref = 0;
    ITypeInfo* view = nullptr;
    if (FAILED(dispatchView->GetRefTypeOfImplType(UINT(-1), &ref)) || FAILED(dispatchView->GetRefTypeInfo(ref, &view)))
        return nullptr;
    return view;
}

// Every member of the list answers to its name with its identifier, and
// the interface's own operations are exactly those of the list.
void checkMembers(ITypeInfo* dispatchView, const Member* members, size_t count, const char* what)
{
    char text[160];
    for (size_t i = 0; i < count; ++i) {
        LPOLESTR name = const_cast<LPOLESTR>(members[i].name);
        MEMBERID id = MEMBERID_NIL;
        std::snprintf(text, sizeof text, "%s: member %ls has id 0x%08lX", what, members[i].name, long(members[i].id));
        check(SUCCEEDED(dispatchView->GetIDsOfNames(&name, 1, &id)) && id == members[i].id, text);
    }
    ITypeInfo* vtable = interfaceView(dispatchView);
    check(vtable != nullptr, "dual interface has its vtable view");
    if (!vtable) return;
    TYPEATTR* attr = nullptr;
    vtable->GetTypeAttr(&attr);
    for (UINT f = 0; attr && f < attr->cFuncs; ++f) {
        FUNCDESC* func = nullptr;
        if (FAILED(vtable->GetFuncDesc(f, &func))) continue;
        bool listed = false;
        for (size_t i = 0; i < count; ++i) listed = listed || members[i].id == func->memid;
        std::snprintf(text, sizeof text, "%s: operation %u (id 0x%08lX) is a listed member, stdcall, HRESULT", what, f,
                      long(func->memid));
        check(listed && func->callconv == CC_STDCALL && func->elemdescFunc.tdesc.vt == VT_HRESULT, text);
        check(func->memid != MEMBERID(0x6003000F), "no member has 0x6003000F");
        vtable->ReleaseFuncDesc(func);
    }
    if (attr) vtable->ReleaseTypeAttr(attr);
    vtable->Release();
}

void checkTypeLibrary(const wchar_t* path)
{
    ITypeLib* library = nullptr;
    check(SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, &library)), "type library loads from TYPELIB resource 1");
    if (!library) return;
    TLIBATTR* lib = nullptr;
    library->GetLibAttr(&lib);
    check(lib && IsEqualGUID(lib->guid, kLibid), "library identifier");
    check(lib && lib->wMajorVerNum == KANVO_TYPELIB_MAJOR && lib->wMinorVerNum == KANVO_TYPELIB_MINOR, "version 1.0");
    // The loader itself marks a library read from a file (FHASDISKIMAGE).
    check(lib && lib->lcid == KANVO_TYPELIB_LCID && (lib->wLibFlags & ~LIBFLAG_FHASDISKIMAGE) == 0,
          "locale 0, no flags");
    check(lib && lib->syskind == (sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32), "target of this bitness");
    if (lib) library->ReleaseTLibAttr(lib);
    BSTR name = nullptr;
    check(SUCCEEDED(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr)) && name &&
              std::wcscmp(name, L"Kanvo") == 0,
          "library name Kanvo");
    SysFreeString(name);

    // The dispatch view of a dual interface and its vtable view, flags of both.
    const DWORD dualFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
    ITypeInfo* first = nullptr;
    ITypeInfo* second = nullptr;
    ITypeInfo* klass = nullptr;
    check(SUCCEEDED(library->GetTypeInfoOfGuid(kIid, &first)), "_ctlKanvo is in the library");
    check(SUCCEEDED(library->GetTypeInfoOfGuid(kIid2, &second)), "_ctlKanvo2 is in the library");
    check(SUCCEEDED(library->GetTypeInfoOfGuid(kClsid, &klass)), "ctlKanvo is in the library");
    for (ITypeInfo* info : {first, second}) {
        TYPEATTR* attr = nullptr;
        if (!info || FAILED(info->GetTypeAttr(&attr))) continue;
        check(attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & dualFlags) == dualFlags,
              "dispatch view: hidden, dual, nonextensible, dispatchable");
        info->ReleaseTypeAttr(attr);
        ITypeInfo* vtable = interfaceView(info);
        if (vtable && SUCCEEDED(vtable->GetTypeAttr(&attr))) {
            check(attr->typekind == TKIND_INTERFACE && (attr->wTypeFlags & (dualFlags | TYPEFLAG_FOLEAUTOMATION)) ==
                                                             (dualFlags | TYPEFLAG_FOLEAUTOMATION),
                  "vtable view: hidden, dual, nonextensible, oleautomation, dispatchable");
            vtable->ReleaseTypeAttr(attr);
        }
        if (vtable) vtable->Release();
    }
    if (first) {
        checkMembers(first, kMembers, sizeof kMembers / sizeof kMembers[0], "_ctlKanvo");
        // Its base is stdole2's IDispatch.
        ITypeInfo* vtable = interfaceView(first);
        HREFTYPE ref = 0;
        ITypeInfo* base = nullptr;
        ITypeLib* baseLibrary = nullptr;
        UINT index = 0;
        TLIBATTR* baseLib = nullptr;
        bool fromStdole = vtable && SUCCEEDED(vtable->GetRefTypeOfImplType(0, &ref)) &&
                          SUCCEEDED(vtable->GetRefTypeInfo(ref, &base)) &&
                          SUCCEEDED(base->GetContainingTypeLib(&baseLibrary, &index)) &&
                          SUCCEEDED(baseLibrary->GetLibAttr(&baseLib)) && IsEqualGUID(baseLib->guid, kStdole) &&
                          baseLib->wMajorVerNum == 2;
        check(fromStdole, "_ctlKanvo derives from IDispatch of stdole2.tlb 2.0");
        if (baseLib) baseLibrary->ReleaseTLibAttr(baseLib);
        if (baseLibrary) baseLibrary->Release();
        if (base) base->Release();
        if (vtable) vtable->Release();
    }
    if (second) checkMembers(second, kMembers2, sizeof kMembers2 / sizeof kMembers2[0], "_ctlKanvo2");
    if (klass) {
        TYPEATTR* attr = nullptr;
        klass->GetTypeAttr(&attr);
        check(attr && attr->typekind == TKIND_COCLASS && attr->wTypeFlags == TYPEFLAG_FCANCREATE &&
                  attr->cImplTypes == 1,
              "ctlKanvo: creatable, one interface");
        if (attr) klass->ReleaseTypeAttr(attr);
        INT implFlags = 0;
        HREFTYPE ref = 0;
        ITypeInfo* implemented = nullptr;
        TYPEATTR* implAttr = nullptr;
        bool isDefault = SUCCEEDED(klass->GetImplTypeFlags(0, &implFlags)) && implFlags == IMPLTYPEFLAG_FDEFAULT &&
                         SUCCEEDED(klass->GetRefTypeOfImplType(0, &ref)) &&
                         SUCCEEDED(klass->GetRefTypeInfo(ref, &implemented)) &&
                         SUCCEEDED(implemented->GetTypeAttr(&implAttr)) && IsEqualGUID(implAttr->guid, kIid2);
        check(isDefault, "ctlKanvo's default interface is _ctlKanvo2");
        if (implAttr) implemented->ReleaseTypeAttr(implAttr);
        if (implemented) implemented->Release();
        klass->Release();
    }
    if (first) first->Release();
    if (second) second->Release();
    library->Release();
}

void checkIdentifierResource()
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), "_IID_CTLKANVO");
    check(found && SizeofResource(nullptr, found) == 20, "_IID_CTLKANVO resource 1 of 20 bytes");
    if (!found) return;
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    uint32_t length = 0;
    std::memcpy(&length, bytes, 4);
    check(length == 16 && std::memcmp(bytes + 4, &kIid, 16) == 0, "_IID_CTLKANVO: length 16, then _ctlKanvo's IID");
}

void checkVersionBlock(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    check(size != 0, "version block present");
    if (!size) return;
    static unsigned char block[8192];
    if (size > sizeof block || !GetFileVersionInfoA(path, 0, size, block)) return check(false, "version block read");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    check(VerQueryValueA(block, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
              fixed->dwFileVersionMS == 0x00010001 && fixed->dwFileVersionLS == 0x00000026 &&
              fixed->dwProductVersionMS == 0x00010001 && fixed->dwProductVersionLS == 0x00000026 &&
              fixed->dwFileType == VFT_DLL && fixed->dwFileOS == VOS__WINDOWS32,
          "fixed part: 1.1.0.38, a DLL for 32-bit Windows");
    struct Item {
        const char* key;
        const char* value;
    };
    const Item items[] = {{"FileVersion", "1.01.0038"}, {"ProductVersion", "1.01.0038"}, {"InternalName", "Kanvo"},
                          {"OriginalFilename", "Kanvo.dll"}, {"OLESelfRegister", ""}};
    for (const Item& item : items) {
        char query[96];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", item.key);
        char* value = nullptr;
        bool found = VerQueryValueA(block, query, reinterpret_cast<void**>(&value), &length);
        char text[96];
        std::snprintf(text, sizeof text, "version string %s = \"%s\"", item.key, item.value);
        check(found && value && std::strcmp(value, item.value) == 0, text);
    }
    WORD* translation = nullptr;
    check(VerQueryValueA(block, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
              length == 4 && translation[0] == 0x0409 && translation[1] == 1200,
          "translation 0x0409, code page 1200");
}

} // namespace

int main()
{
    wchar_t widePath[MAX_PATH];
    char path[MAX_PATH];
    GetModuleFileNameW(nullptr, widePath, MAX_PATH);
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    CoInitialize(nullptr);
    checkTypeLibrary(widePath);
    checkIdentifierResource();
    checkVersionBlock(path);
    CoUninitialize();
    return reportChecks("typelib_check");
}
