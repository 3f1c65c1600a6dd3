/*
 * The dual interfaces' type information (type_info.h). Records handed out by
 * GetTypeAttr and GetFuncDesc are single allocations freed by their Release
 * operation. Operations beyond describing the interface and its members
 * (type composition, variables, entry points, the containing library)
 * answer E_NOTIMPL.
 */
#include "component/automation/type_info.h"

#include <new>

#include "component/automation/dispatcher.h"
#include "component/automation/member_table.h"
#include "component/automation/module_count.h"
#include "platform/automation/com_object.h"

namespace kanvo {

namespace {

constexpr HREFTYPE kInterfaceViewRef = 1;
constexpr HREFTYPE kDispatchBaseRef = 2;  // IDispatch in the standard library, not served here
constexpr HREFTYPE kBaseInterfaceRef = 3; // the interface view of the dual interface extended

// One FUNCDESC with room for its parameters and the types they point at.
struct FuncDescBlock {
    FUNCDESC desc;
    ELEMDESC params[kMaxParams];
    TYPEDESC pointees[kMaxParams];
};

void describe(const ParamSpec& param, ELEMDESC& element, TYPEDESC& pointee)
{
    element = ELEMDESC{};
    element.paramdesc.wParamFlags = param.flags;
    if (param.byReference()) {
        pointee = TYPEDESC{};
        pointee.vt = param.vt;
        element.tdesc.vt = VT_PTR;
        element.tdesc.lptdesc = &pointee;
    } else {
        element.tdesc.vt = param.vt;
    }
}

class KanvoTypeInfo final : public ComObject<KanvoTypeInfo, ITypeInfo> {
public:
    KanvoTypeInfo(const InterfaceSpec& spec, TypeInfoView view) : spec_(spec), view_(view) {}

    static std::span<const InterfaceEntry<KanvoTypeInfo>> interfaces()
    {
        static constexpr InterfaceEntry<KanvoTypeInfo> table[] = {
            answers<KanvoTypeInfo, ITypeInfo>(IID_IUnknown),
            answers<KanvoTypeInfo, ITypeInfo>(IID_ITypeInfo),
        };
        return table;
    }

    HRESULT GetTypeAttr(TYPEATTR** typeAttr) override
    {
        if (!typeAttr) return E_POINTER;
        const InterfaceSpec& spec = spec_;
        auto* attr = new (std::nothrow) TYPEATTR{};
        *typeAttr = attr;
        if (!attr) return E_OUTOFMEMORY;
        attr->guid = *spec.iid;
        attr->lcid = kTypeLibrary.locale;
        attr->memidConstructor = MEMBERID_NIL;
        attr->memidDestructor = MEMBERID_NIL;
        attr->cbSizeInstance = sizeof(void*);
        attr->typekind = view_ == TypeInfoView::Dispatch ? TKIND_DISPATCH : TKIND_INTERFACE;
        attr->cFuncs = static_cast<WORD>(described().size());
        attr->cImplTypes = 1;
        size_t operations = view_ == TypeInfoView::Interface ? spec.operationCount() : kDispatchOperations;
        attr->cbSizeVft = static_cast<WORD>(operations * sizeof(void*));
        attr->cbAlignment = alignof(void*);
        attr->wTypeFlags = spec.typeFlags;
        attr->wMajorVerNum = spec.majorVersion;
        attr->wMinorVerNum = spec.minorVersion;
        attr->tdescAlias.vt = VT_EMPTY;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* typeAttr) override { delete typeAttr; }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** funcDesc) override
    {
        if (!funcDesc) return E_POINTER;
        *funcDesc = nullptr;
        if (index >= described().size()) return TYPE_E_ELEMENTNOTFOUND;
        const MemberSpec& m = described()[index];
        if (m.params.size() > kMaxParams) return E_UNEXPECTED;
        auto* block = new (std::nothrow) FuncDescBlock{};
        if (!block) return E_OUTOFMEMORY;
        FUNCDESC& d = block->desc;
        d.memid = m.id;
        d.invkind = m.kind;
        d.callconv = CC_STDCALL;
        size_t first = view_ == TypeInfoView::Interface ? spec_.firstOperation() : kDispatchOperations;
        d.oVft = static_cast<SHORT>((first + index) * sizeof(void*));
        size_t shown = view_ == TypeInfoView::Dispatch ? m.argumentCount() : m.params.size();
        for (size_t p = 0; p < shown; ++p) describe(m.params[p], block->params[p], block->pointees[p]);
        d.cParams = static_cast<SHORT>(shown);
        d.lprgelemdescParam = shown ? block->params : nullptr;
        if (view_ == TypeInfoView::Dispatch) {
            d.funckind = FUNC_DISPATCH;
            d.elemdescFunc.tdesc.vt = m.result() ? m.result()->vt : VARTYPE(VT_VOID);
        } else {
            d.funckind = FUNC_PUREVIRTUAL;
            d.elemdescFunc.tdesc.vt = VT_HRESULT;
        }
        *funcDesc = &block->desc;
        return S_OK;
    }
    void ReleaseFuncDesc(FUNCDESC* funcDesc) override
    {
        // The FUNCDESC is the first member of its block.
        delete reinterpret_cast<FuncDescBlock*>(funcDesc);
    }

    HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override
    {
        if (!names || !count) return E_POINTER;
        *count = 0;
        auto found = membersWithId(spec_.dispatchMembers, memid);
        if (found.empty()) return TYPE_E_ELEMENTNOTFOUND;
        const MemberSpec& m = found.front();
        size_t shown = view_ == TypeInfoView::Dispatch ? m.argumentCount() : m.params.size();
        UINT n = 0;
        for (size_t i = 0; i <= shown && n < maxNames; ++i, ++n) {
            names[n] = SysAllocString(i == 0 ? m.name : m.params[i - 1].name);
            if (!names[n]) {
                for (UINT j = 0; j < n; ++j) SysFreeString(names[j]);
                return E_OUTOFMEMORY;
            }
        }
        *count = n;
        return S_OK;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
    {
        return getIDsOfNames(spec_.dispatchMembers, names, count, ids);
    }

    HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override
    {
        if (!instance) return E_INVALIDARG;
        // The instance implements this interface: only its members are looked up.
        return invokeMember(*static_cast<_ctlKanvo*>(instance), spec_.dispatchMembers, memid, flags, params, result,
                            excepInfo, argErr);
    }

    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        const char16_t* text = nullptr;
        if (memid == MEMBERID_NIL) {
            text = spec_.name;
        } else {
            auto found = membersWithId(spec_.dispatchMembers, memid);
            if (found.empty()) return TYPE_E_ELEMENTNOTFOUND;
            text = found.front().name;
        }
        // No documentation strings or help: those are all empty.
        if (docString) *docString = nullptr;
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        if (name) {
            *name = SysAllocString(text);
            if (!*name) return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* refType) override
    {
        if (!refType) return E_POINTER;
        if (index == static_cast<UINT>(-1) && view_ == TypeInfoView::Dispatch) *refType = kInterfaceViewRef;
        else if (index == 0) *refType = extendsDual() ? kBaseInterfaceRef : kDispatchBaseRef;
        else return TYPE_E_ELEMENTNOTFOUND;
        return S_OK;
    }
    HRESULT GetRefTypeInfo(HREFTYPE refType, ITypeInfo** typeInfo) override
    {
        if (!typeInfo) return E_POINTER;
        *typeInfo = nullptr;
        if (refType == kInterfaceViewRef) return createTypeInfo(spec_, TypeInfoView::Interface, typeInfo);
        if (refType == kBaseInterfaceRef && spec_.base)
            return createTypeInfo(*spec_.base, TypeInfoView::Interface, typeInfo);
        return refType == kDispatchBaseRef ? E_NOTIMPL : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override
    {
        if (!flags) return E_POINTER;
        if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
        *flags = 0;
        return S_OK;
    }

    HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMops(MEMBERID, BSTR* mops) override
    {
        if (mops) *mops = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    void ReleaseVarDesc(VARDESC*) override {}

private:
    // The functions this view lists: all a dispatch caller reaches, or the
    // interface's own operations.
    std::span<const MemberSpec> described() const
    {
        return view_ == TypeInfoView::Dispatch ? spec_.dispatchMembers : spec_.members;
    }
    // The dispatch view's base is IDispatch; the interface view's is the
    // dual interface extended, if any.
    bool extendsDual() const { return view_ == TypeInfoView::Interface && spec_.base; }

    LiveObject live_;
    const InterfaceSpec& spec_;
    TypeInfoView view_;
};

} // namespace

HRESULT createTypeInfo(const InterfaceSpec& spec, TypeInfoView view, ITypeInfo** typeInfo)
{
    if (!typeInfo) return E_POINTER;
    *typeInfo = new (std::nothrow) KanvoTypeInfo(spec, view);
    return *typeInfo ? S_OK : E_OUTOFMEMORY;
}

HRESULT createTypeInfo(TypeInfoView view, ITypeInfo** typeInfo)
{
    return createTypeInfo(*kTypeLibrary.defaultInterface, view, typeInfo);
}

} // namespace kanvo
