/*
 * Self-registration: DllRegisterServer records ctlKanvo in the registry
 * directory (platform/automation/registry.h) with this library's own
 * absolute path, as found by the dynamic linker; DllUnregisterServer takes
 * the record out. Failures come back as SELFREG_E_CLASS with a message in
 * the thread's error information.
 */
#include <dlfcn.h>
#include <filesystem>
#include <new>
#include <string>

#include "component/automation/kanvo_ids.h"
#include "component/automation/server_exports.h"
#include "platform/automation/error_info.h"
#include "platform/automation/registry.h"

namespace {


// The file this code was loaded from, made absolute; the dynamic linker
// reports it as it was opened, which may be relative.
bool ownLibraryPath(std::string& path, std::string& error)
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname || !*info.dli_fname) {
        error = "cannot find the library's own path";
        return false;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, ec);
    if (ec) {
        error = std::string("cannot make an absolute path of ") + info.dli_fname + ": " + ec.message();
        return false;
    }
    path = absolute.lexically_normal().string();
    return true;
}

} // namespace

HRESULT DllRegisterServer(void)
{
    try {
        automation::ClassRecord record;
        std::string error;
        if (!ownLibraryPath(record.libraryPath, error)) return raiseByteError(SELFREG_E_CLASS, error, u"Kanvo");
        record.clsid = CLSID_ctlKanvo;
        record.progId = kanvo::kProgId;
        record.threadingModel = "Apartment";
        record.typeLib = LIBID_Kanvo;
        record.typeLibVersion = std::to_string(kanvo::kTypeLibMajor) + "." + std::to_string(kanvo::kTypeLibMinor);
        record.interfaceId = IID__ctlKanvo2; // the class's default interface
        HRESULT hr = automation::registerClass(record, error);
        return FAILED(hr) ? raiseByteError(hr, error, u"Kanvo") : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT DllUnregisterServer(void)
{
    try {
        std::string error;
        HRESULT hr = automation::unregisterClass(CLSID_ctlKanvo, kanvo::kProgId, error);
        return FAILED(hr) ? raiseByteError(hr, error, u"Kanvo") : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
