/*
 * Self-registration: DllRegisterServer records ctlKanvo in the platform's
 * registry (platform/automation/registry.h: the registry directory on
 * Linux, the system's registry and its type library registration on
 * Windows) with this library's own absolute path; DllUnregisterServer takes
 * out what that added. Failures come back as the registry's code
 * (SELFREG_E_CLASS, SELFREG_E_TYPELIB) with a message in the thread's error
 * information.
 */
#include <filesystem>
#include <new>
#include <string>

#include "component/automation/kanvo_ids.h"
#include "component/automation/server_exports.h"
#include "platform/automation/error_info.h"
#include "platform/automation/registry.h"

#ifdef _WIN32
#include "platform/windows/module.h"
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
// The file the system loaded this library from, as DllMain was told.
bool ownLibraryPath(std::filesystem::path& path, std::string& error)
{
    std::wstring name;
    unsigned long code = 0;
    if (!windows::modulePath(name, code)) {
        error = "cannot find the library's own path (system error " + std::to_string(code) + ")";
        return false;
    }
    path = name;
    return true;
}
#else
// The file this code was loaded from, made absolute; the dynamic linker
// reports it as it was opened, which may be relative.
bool ownLibraryPath(std::filesystem::path& path, std::string& error)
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
    path = absolute.lexically_normal();
    return true;
}
#endif

// What registration records, and unregistration takes out again.
automation::ClassRecord classRecord()
{
    automation::ClassRecord record;
    record.clsid = CLSID_ctlKanvo;
    record.progId = kanvo::kProgId;
    record.threadingModel = "Apartment";
    record.typeLib = LIBID_Kanvo;
    record.typeLibVersion = std::to_string(kanvo::kTypeLibMajor) + "." + std::to_string(kanvo::kTypeLibMinor);
    record.interfaceId = IID__ctlKanvo2; // the class's default interface
    return record;
}

} // namespace

HRESULT KANVO_STDCALL DllRegisterServer(void)
{
    try {
        automation::ClassRecord record = classRecord();
        std::string error;
        if (!ownLibraryPath(record.libraryPath, error)) return raiseByteError(SELFREG_E_CLASS, error, u"Kanvo");
        HRESULT hr = automation::registerClass(record, error);
        return FAILED(hr) ? raiseByteError(hr, error, u"Kanvo") : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT KANVO_STDCALL DllUnregisterServer(void)
{
    try {
        automation::ClassRecord record = classRecord();
        std::string error;
        if (!ownLibraryPath(record.libraryPath, error)) return raiseByteError(SELFREG_E_CLASS, error, u"Kanvo");
        HRESULT hr = automation::unregisterClass(record, error);
        return FAILED(hr) ? raiseByteError(hr, error, u"Kanvo") : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
