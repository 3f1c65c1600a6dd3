/*
 * ctlKanvo's class object and the entry points that hand it out and answer
 * whether the library is still in use. The class object lives as long as
 * the library; references to it count as live objects, so a host that holds
 * the factory keeps the library loaded.
 */
#include "component/automation/kanvo_ids.h"
#include "component/automation/kanvo_object.h"
#include "component/automation/module_count.h"
#include "component/automation/server_exports.h"
#include "platform/automation/com_object.h"

namespace kanvo {

namespace {

// Lives as long as the library; references to it count as live objects.
class KanvoClassFactory final : public ComObject<KanvoClassFactory, IClassFactory> {
public:
    KanvoClassFactory() : ComObject(0) {}

    static std::span<const InterfaceEntry<KanvoClassFactory>> interfaces()
    {
        static constexpr InterfaceEntry<KanvoClassFactory> table[] = {
            answers<KanvoClassFactory, IClassFactory>(IID_IUnknown),
            answers<KanvoClassFactory, IClassFactory>(IID_IClassFactory),
        };
        return table;
    }
    void referenceAdded() { objectCreated(); }
    void referenceDropped(ULONG) { objectDestroyed(); }

    HRESULT KANVO_STDCALL CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return createKanvoObject(riid, object);
    }
    HRESULT KANVO_STDCALL LockServer(BOOL lock) override
    {
        lockServer(lock != 0);
        return S_OK;
    }
};

KanvoClassFactory classFactory;

} // namespace

} // namespace kanvo

HRESULT KANVO_STDCALL DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ctlKanvo) return CLASS_E_CLASSNOTAVAILABLE;
    return kanvo::classFactory.QueryInterface(riid, object);
}

HRESULT KANVO_STDCALL DllCanUnloadNow(void)
{
    return kanvo::moduleInUse() ? S_FALSE : S_OK;
}
