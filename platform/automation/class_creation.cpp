/*
 * Creating a class by programmatic name or identifier, for hosts: the
 * registry (registry.h) names the class's library; the library is loaded
 * with the dynamic linker, its DllGetClassObject gives the class object,
 * and that makes the instance. Libraries stay loaded for the life of the
 * process, as the object model keeps in-process servers until told to
 * free them. A failure leaves a message in the thread's error information.
 */
#include <dlfcn.h>
#include <new>
#include <string>

#include "platform/automation/error_info.h"
#include "platform/automation/registry.h"

namespace {

using GetClassObjectEntry = HRESULT (*)(REFCLSID, REFIID, void**);

std::string printable(const char* text) { return text ? text : "unknown error"; }

} // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    try {
        std::string name;
        for (const OLECHAR* p = progId; *p; ++p) {
            // Anything beyond ASCII is no valid name; keep it out of the file name.
            if (*p > 0x7F || name.size() > 64)
                return raiseByteError(CO_E_CLASSSTRING, "invalid programmatic name", u"CLSIDFromProgID");
            name += static_cast<char>(*p);
        }
        std::string error;
        HRESULT hr = automation::findProgId(name, *clsid, error);
        if (FAILED(hr)) return raiseByteError(hr, error, u"CLSIDFromProgID");
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER))
        return raiseByteError(REGDB_E_CLASSNOTREG, "only in-process servers are supported", u"CoCreateInstance");
    try {
        automation::ClassRecord record;
        std::string error;
        HRESULT hr = automation::findClass(clsid, record, error);
        if (FAILED(hr)) return raiseByteError(hr, error, u"CoCreateInstance");

        void* library = ::dlopen(record.libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return raiseByteError(CO_E_DLLNOTFOUND, printable(::dlerror()), u"CoCreateInstance");
        auto entry = reinterpret_cast<GetClassObjectEntry>(::dlsym(library, "DllGetClassObject"));
        if (!entry)
            return raiseByteError(CO_E_ERRORINDLL, record.libraryPath.string() + " has no DllGetClassObject",
                                  u"CoCreateInstance");

        IClassFactory* factory = nullptr;
        hr = entry(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr) || !factory) return FAILED(hr) ? hr : E_UNEXPECTED;
        hr = factory->CreateInstance(outer, riid, object);
        factory->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
