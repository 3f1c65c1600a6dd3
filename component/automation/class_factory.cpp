/*
 * ctlKanvo's class object and the entry points that hand it out and answer
 * whether the library is still in use. The class object lives as long as
 * the library; references to it count as live objects, so a host that holds
 * the factory keeps the library loaded.
 */
#include <atomic>

#include "component/automation/kanvo_ids.h"
#include "component/automation/kanvo_object.h"
#include "component/automation/module_count.h"
#include "component/automation/server_exports.h"

namespace kanvo {

namespace {

class KanvoClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        objectCreated();
        return ++references_;
    }
    ULONG Release() override
    {
        ULONG left = --references_;
        objectDestroyed();
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return createKanvoObject(riid, object);
    }
    HRESULT LockServer(BOOL lock) override
    {
        lockServer(lock != 0);
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{0};
};

KanvoClassFactory classFactory;

} // namespace

} // namespace kanvo

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ctlKanvo) return CLASS_E_CLASSNOTAVAILABLE;
    return kanvo::classFactory.QueryInterface(riid, object);
}

HRESULT DllCanUnloadNow(void)
{
    return kanvo::moduleInUse() ? S_FALSE : S_OK;
}
