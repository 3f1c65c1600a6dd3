/*
 * The DLL's start-up entry (module.h): keeps the module handle, which the
 * library's own path comes from (registration, the embedded type library).
 * Nothing else happens at load or unload, and no thread notifications are
 * needed.
 */
#include "platform/windows/module.h"

namespace {

HMODULE loadedModule = nullptr;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        loadedModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

namespace windows {

HMODULE thisModule() { return loadedModule; }

bool modulePath(std::wstring& path, unsigned long& error)
{
    // The name is cut to the buffer, with ERROR_INSUFFICIENT_BUFFER, when it
    // does not fit; long paths reach 32,767 characters.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        path.assign(size, L'\0');
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetModuleFileNameW(loadedModule, path.data(), size);
        if (length == 0) {
            error = GetLastError();
            path.clear();
            return false;
        }
        if (length < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            path.resize(length);
            return true;
        }
    }
    error = ERROR_INSUFFICIENT_BUFFER;
    path.clear();
    return false;
}

} // namespace windows
