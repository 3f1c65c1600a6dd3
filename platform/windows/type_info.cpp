/*
 * component/automation/type_info.h on Windows: the type information of the
 * type library in the library's own resources (TYPELIB 1, which widl
 * compiled from kanvo.idl), as the system's type library service reads it,
 * so that the system's callers (type names, type composition, the
 * containing library) get all they ask of it. The dispatch view is what the
 * library gives for the interface's identifier; the interface view is its
 * implemented type -1, as for every dual interface.
 */
#include "component/automation/type_info.h"

#include "component/automation/member_table.h"
#include "platform/windows/module.h"

namespace kanvo {

namespace {

HRESULT interfaceView(ITypeInfo* dispatchView, ITypeInfo** typeInfo)
{
    HREFTYPE reference = 0;
    HRESULT hr = dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference);
    if (SUCCEEDED(hr)) hr = dispatchView->GetRefTypeInfo(reference, typeInfo);
    return hr;
}

} // namespace

HRESULT createTypeInfo(const InterfaceSpec& spec, TypeInfoView view, ITypeInfo** typeInfo)
{
    if (!typeInfo) return E_POINTER;
    *typeInfo = nullptr;
    std::wstring path;
    unsigned long error = 0;
    if (!windows::modulePath(path, error)) return HRESULT_FROM_WIN32(error);
    // The system keeps a library it has loaded once; this finds it again.
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* dispatchView = nullptr;
    hr = library->GetTypeInfoOfGuid(*spec.iid, &dispatchView);
    library->Release();
    if (FAILED(hr)) return hr;
    if (view == TypeInfoView::Dispatch) {
        *typeInfo = dispatchView;
        return S_OK;
    }
    hr = interfaceView(dispatchView, typeInfo);
    dispatchView->Release();
    return hr;
}

HRESULT createTypeInfo(TypeInfoView view, ITypeInfo** typeInfo)
{
    return createTypeInfo(*kTypeLibrary.defaultInterface, view, typeInfo);
}

} // namespace kanvo
