// The in-process server's outer shell: the class object, reference counts
// that let the library unload, the interfaces an object answers, the type
// attributes of both views, and the version block.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/automation/typeinfo.h"
#include "tests/automation/fake_ctl_kanvo.h"
#include "tests/automation/shell_fixture.h"

using namespace shell_test;

// The records of type information as the published 64-bit layout has them.
static_assert(sizeof(TYPEDESC) == 16 && offsetof(TYPEDESC, vt) == 8);
static_assert(sizeof(PARAMDESC) == 16 && sizeof(ELEMDESC) == 32 && offsetof(ELEMDESC, paramdesc) == 16);
static_assert(offsetof(FUNCDESC, lprgelemdescParam) == 16 && offsetof(FUNCDESC, funckind) == 24 &&
              offsetof(FUNCDESC, callconv) == 32 && offsetof(FUNCDESC, cParams) == 36 &&
              offsetof(FUNCDESC, oVft) == 40 && offsetof(FUNCDESC, elemdescFunc) == 48 &&
              offsetof(FUNCDESC, wFuncFlags) == 80 && sizeof(FUNCDESC) == 88);
static_assert(offsetof(TYPEATTR, lcid) == 16 && offsetof(TYPEATTR, lpstrSchema) == 32 &&
              offsetof(TYPEATTR, typekind) == 44 && offsetof(TYPEATTR, cFuncs) == 48 &&
              offsetof(TYPEATTR, wTypeFlags) == 58 && offsetof(TYPEATTR, tdescAlias) == 64 &&
              offsetof(TYPEATTR, idldescType) == 80 && sizeof(TYPEATTR) == 96);

TEST(Server, ReleasingEverythingLetsTheLibraryUnload)
{
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a held class object keeps the library";

    IDispatch* dispatch = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    ITypeInfo* typeInfo = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &typeInfo), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(dispatch)) << "one identity for IUnknown";
    factory->Release();
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(dispatch->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "type information keeps the library";
    typeInfo->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a server lock keeps the library";
    ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(0);
    factory->LockServer(0); // one unlock too many must not go below zero
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // The last object in use: the library stays in use until its ctlKanvo
    // has been torn down, not just until its count reached zero.
    ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    factory->Release();
    unloadAnswerDuringDestruction() = E_FAIL;
    EXPECT_EQ(dispatch->Release(), 0u);
    EXPECT_EQ(unloadAnswerDuringDestruction(), S_FALSE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(Server, ClassObjectRefusals)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(IID__ctlKanvo, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_ctlKanvo, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITypeInfo, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a refused creation leaves no object behind";
}

class TypeInfoTest : public KanvoObjectTest {};

TEST_F(TypeInfoTest, AttributesOfBothViews)
{
    ITypeInfo* dispatchView = nullptr;
    ITypeInfo* interfaceView = nullptr;
    HREFTYPE ref = 0;
    UINT count = 0;
    EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(object_->GetTypeInfo(1, 0, &dispatchView), DISP_E_BADINDEX);
    ASSERT_EQ(object_->GetTypeInfo(0, 0, &dispatchView), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeInfo(ref, &interfaceView), S_OK);
    // _ctlKanvo2's interface view extends _ctlKanvo's, which extends IDispatch.
    ITypeInfo* baseView = nullptr;
    ASSERT_EQ(interfaceView->GetRefTypeOfImplType(0, &ref), S_OK);
    ASSERT_EQ(interfaceView->GetRefTypeInfo(ref, &baseView), S_OK);
    ASSERT_EQ(baseView->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* dispatchBase = nullptr;
    EXPECT_EQ(baseView->GetRefTypeInfo(ref, &dispatchBase), E_NOTIMPL) << "IDispatch is the standard library's";
    EXPECT_EQ(baseView->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), TYPE_E_ELEMENTNOTFOUND);

    const WORD flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION |
                       TYPEFLAG_FDISPATCHABLE;
    struct View {
        const char* what;
        ITypeInfo* info;
        IID guid;
        TYPEKIND kind;
        WORD functions;
        WORD vtableBytes;
    } views[] = {
        // Every member a script reaches: 19 + 6, scratchPath and three later
        // properties with get and put.
        {"dispatch", dispatchView, IID__ctlKanvo2, TKIND_DISPATCH, 29, 7 * sizeof(void*)},
        // Its own nine operations after _ctlKanvo's 27.
        {"interface", interfaceView, IID__ctlKanvo2, TKIND_INTERFACE, 9, 36 * sizeof(void*)},
        // _ctlKanvo as it always was: 19 members, scratchPath with get and put.
        {"base interface", baseView, IID__ctlKanvo, TKIND_INTERFACE, 20, 27 * sizeof(void*)},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(v.info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, v.guid);
        EXPECT_EQ(attr->typekind, v.kind);
        EXPECT_EQ(attr->cFuncs, v.functions);
        EXPECT_EQ(attr->cVars, 0);
        EXPECT_EQ(attr->cImplTypes, 1);
        EXPECT_EQ(attr->cbSizeVft, v.vtableBytes);
        EXPECT_EQ(attr->wTypeFlags, flags);
        EXPECT_EQ(attr->wMajorVerNum, 1);
        EXPECT_EQ(attr->wMinorVerNum, 0);
        EXPECT_EQ(attr->lcid, 0u);
        v.info->ReleaseTypeAttr(attr);
        FUNCDESC* desc = reinterpret_cast<FUNCDESC*>(1);
        EXPECT_EQ(v.info->GetFuncDesc(v.functions, &desc), TYPE_E_ELEMENTNOTFOUND);
    }
    // The base's view knows only the original members.
    MEMBERID later = 0;
    std::u16string laterName = u"kanvWidth";
    LPOLESTR laterNames[] = {laterName.data()};
    EXPECT_EQ(baseView->GetIDsOfNames(laterNames, 1, &later), DISP_E_UNKNOWNNAME);
    VARIANT width;
    VariantInit(&width);
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(baseView->Invoke(object_, 0x60030014, DISPATCH_PROPERTYGET, &noArgs, &width, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << "an instance of _ctlKanvo is never called for a later member";
    EXPECT_EQ(dispatchView->GetIDsOfNames(laterNames, 1, &later), S_OK);
    EXPECT_EQ(later, 0x60030014);
    BSTR baseName = nullptr;
    EXPECT_EQ(baseView->GetDocumentation(MEMBERID_NIL, &baseName, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(narrow(baseName), "_ctlKanvo");
    SysFreeString(baseName);
    baseView->Release();

    BSTR name = nullptr;
    EXPECT_EQ(dispatchView->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(narrow(name), "_ctlKanvo2");
    SysFreeString(name);
    BSTR doc = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(dispatchView->GetDocumentation(0x6003000D, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(narrow(name), "kanvCopyBMP");
    EXPECT_EQ(doc, nullptr) << "no documentation strings";
    SysFreeString(name);
    EXPECT_EQ(dispatchView->GetDocumentation(0x6003000F, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    MEMBERID id = 0;
    std::u16string member = u"KANVVERSION";
    LPOLESTR names[] = {member.data()};
    EXPECT_EQ(dispatchView->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 0x60030012);
    EXPECT_EQ(dispatchView->GetTypeComp(nullptr), E_NOTIMPL);
    EXPECT_EQ(dispatchView->GetContainingTypeLib(nullptr, nullptr), E_NOTIMPL);

    // ITypeInfo::Invoke serves the same members on a given instance.
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatchView->Invoke(object_, 0x60030012, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, 110);

    interfaceView->Release();
    dispatchView->Release();
}

TEST(Server, VersionBlock)
{
    struct Item {
        const char* key;
        const char* value;
    } items[] = {{"FixedFileVersion", "1.1.0.38"}, {"FixedProductVersion", "1.1.0.38"},
                 {"FileVersion", "1.01.0038"},     {"ProductVersion", "1.01.0038"},
                 {"InternalName", "Kanvo"},        {"OriginalFilename", "Kanvo.dll"},
                 {"OLESelfRegister", ""}};
    for (const Item& item : items) {
        ASSERT_NE(KanvoVersionString(item.key), nullptr) << item.key;
        EXPECT_STREQ(KanvoVersionString(item.key), item.value) << item.key;
    }
    EXPECT_EQ(KanvoVersionString("NoSuchKey"), nullptr);
    EXPECT_EQ(KanvoVersionString(nullptr), nullptr);
}
