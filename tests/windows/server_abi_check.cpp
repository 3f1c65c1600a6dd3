// server_abi_check: Kanvo.dll as a program loads it, without registration:
// its entry points by name with the system's types, the class object, the
// dual interface's table called directly and by the system itself (the
// type library's ITypeInfo::Invoke, which calls the table's entries with the
// system's calling convention, __stdcall on 32-bit), GetTypeInfo's two views,
// and why Kanvo keeps its own dispatcher: the system's Invoke refuses a
// script's variable (VT_BYREF | VT_VARIANT) for a BSTR* parameter, which
// Kanvo's IDispatch::Invoke takes. One line per failed check; the exit
// status is the number of failures.
#include <windows.h>
#include <oleauto.h>

#include "kanvo/kanvo.h"
#include "tests/windows/check.h"

namespace {

const CLSID kClass = KANVO_CLSID_INIT;
const IID kDual2 = KANVO_IID2_INIT;

using GetClassObject = HRESULT(KANVO_STDCALL*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(KANVO_STDCALL*)();

// An export by name, as an address to be given its type.
void* entry(HMODULE library, const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); }

TYPEKIND kindOf(ITypeInfo* info, GUID* guid)
{
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return TKIND_MAX;
    TYPEKIND kind = attr->typekind;
    *guid = attr->guid;
    info->ReleaseTypeAttr(attr);
    return kind;
}

// kanvTextWidth(outStr, "Arial", 12, 0, 0, 0, 0) with outStr passed as a
// script passes its variable, through invoke; the call's HRESULT.
template <typename Invoke>
HRESULT measureFromVariable(Invoke invoke)
{
    VARIANT text, font, size, flag, params, result;
    VariantInit(&text);
    VariantInit(&result);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"Kanvo");
    font.vt = VT_BSTR;
    font.bstrVal = SysAllocString(L"Arial");
    size.vt = VT_I2;
    size.iVal = 12;
    flag.vt = VT_I2;
    flag.iVal = 0;
    params.vt = VT_I4;
    params.lVal = 0;
    VARIANT args[7];
    VARIANT* byValue[7] = {&params, &flag, &flag, &flag, &size, &font, &text}; // the last argument first
    for (int i = 0; i < 7; ++i) {
        args[i].vt = VT_BYREF | VT_VARIANT;
        args[i].pvarVal = byValue[i];
    }
    DISPPARAMS dispParams = {args, nullptr, 7, 0};
    EXCEPINFO exception{};
    UINT argErr = 0;
    HRESULT hr = invoke(dispParams, result, exception, argErr);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&text);
    VariantClear(&font);
    VariantClear(&result);
    return hr;
}

void checkObject(_ctlKanvo2* dual)
{
    int16_t version = 0;
    check(dual->kanvVersion(&version) == S_OK && version == KANVO_VERSION_NUMBER, "kanvVersion through the table");

    ITypeInfo* dispatchView = nullptr;
    check(dual->GetTypeInfo(0, 0, &dispatchView) == S_OK && dispatchView, "GetTypeInfo");
    if (!dispatchView) return;
    GUID guid{};
    check(kindOf(dispatchView, &guid) == TKIND_DISPATCH && guid == kDual2, "its dispatch view of _ctlKanvo2");
    HREFTYPE reference = 0;
    ITypeInfo* interfaceView = nullptr;
    check(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference) == S_OK &&
              dispatchView->GetRefTypeInfo(reference, &interfaceView) == S_OK &&
              kindOf(interfaceView, &guid) == TKIND_INTERFACE && guid == kDual2,
          "its interface view, implemented type -1");
    dispatchView->Release();
    if (!interfaceView) return;

    // The system calls the table's entries: kanvNewImage(80, 50, white),
    // then kanvWidth's get.
    LONG width = 80, height = 50, white = 0xFFFFFF;
    VARIANT args[3];
    LONG* values[3] = {&white, &height, &width};
    for (int i = 0; i < 3; ++i) {
        args[i].vt = VT_BYREF | VT_I4;
        args[i].plVal = values[i];
    }
    DISPPARAMS newImage = {args, nullptr, 3, 0};
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    check(interfaceView->Invoke(dual, KANVO_DISPID_kanvNewImage, DISPATCH_METHOD, &newImage, &result, nullptr,
                                nullptr) == S_OK,
          "kanvNewImage called by the system through the table");
    check(interfaceView->Invoke(dual, KANVO_DISPID_kanvWidth, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                nullptr) == S_OK &&
              result.vt == VT_I4 && result.lVal == 80,
          "kanvWidth's get called by the system: 80");
    VariantClear(&result);
    int32_t height32 = 0;
    check(dual->get_kanvHeight(&height32) == S_OK && height32 == 50, "kanvHeight through the table: 50");

    HRESULT system = measureFromVariable([&](DISPPARAMS& p, VARIANT& r, EXCEPINFO& e, UINT& a) {
        return interfaceView->Invoke(dual, KANVO_DISPID_kanvTextWidth, DISPATCH_METHOD, &p, &r, &e, &a);
    });
    check(system == DISP_E_TYPEMISMATCH, "the system's Invoke refuses a variable for a BSTR* parameter");
    HRESULT ours = measureFromVariable([&](DISPPARAMS& p, VARIANT& r, EXCEPINFO& e, UINT& a) {
        HRESULT hr = dual->Invoke(KANVO_DISPID_kanvTextWidth, IID_NULL, 0, DISPATCH_METHOD, &p, &r, &e, &a);
        return SUCCEEDED(hr) && (r.vt != VT_I4 || r.lVal <= 0) ? E_FAIL : hr;
    });
    check(ours == S_OK, "Kanvo's Invoke takes it and measures");
    interfaceView->Release();
}

} // namespace

int main()
{
    HMODULE library = LoadLibraryW(L"Kanvo.dll");
    check(library != nullptr, "Kanvo.dll loads");
    if (!library) return reportChecks("server_abi_check");
    auto getClassObject = reinterpret_cast<GetClassObject>(entry(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<CanUnloadNow>(entry(library, "DllCanUnloadNow"));
    check(getClassObject && canUnloadNow && GetProcAddress(library, "DllRegisterServer") &&
              GetProcAddress(library, "DllUnregisterServer"),
          "the four entry points by their plain names");
    if (!getClassObject || !canUnloadNow) return reportChecks("server_abi_check");

    CoInitialize(nullptr);
    IClassFactory* factory = nullptr;
    void* none = nullptr;
    check(getClassObject(IID_IClassFactory, IID_IClassFactory, &none) == CLASS_E_CLASSNOTAVAILABLE && !none,
          "no class object for another class");
    check(getClassObject(kClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK && factory,
          "the class object");
    _ctlKanvo2* dual = nullptr;
    if (factory) {
        check(factory->CreateInstance(nullptr, kDual2, reinterpret_cast<void**>(&dual)) == S_OK && dual,
              "an object answering _ctlKanvo2");
        factory->Release();
    }
    if (dual) {
        checkObject(dual);
        check(canUnloadNow() == S_FALSE, "in use while an object lives");
        dual->Release();
    }
    check(canUnloadNow() == S_OK, "unloadable when the last object is gone");
    CoUninitialize();
    return reportChecks("server_abi_check");
}
