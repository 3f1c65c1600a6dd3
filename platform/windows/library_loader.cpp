/*
 * platform/loader/library_loader.h on Windows: names go to the system's
 * loader as the binding table writes them ("gdi32", "KANVjpeg.dll"). A
 * library of the system's own (one in its system folder) is loaded by the
 * system's usual search; any other is looked for first beside the module
 * this code is part of (Kanvo.dll), where a site installs the converters,
 * and then by the usual search, which does not look there (a web server's
 * process starts in the system folder, with its own program's folder
 * first). Entries come from GetProcAddress by their plain names, and the
 * last library error is the system's last-error code right after the call.
 * errno is the C runtime's (msvcrt.dll), which the component and the
 * libraries it loads share.
 */
#include "platform/loader/library_loader.h"

#include <cerrno>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/windows/wide_text.h"

namespace loader {
namespace {

// The longest path the system's wide calls take.
constexpr size_t kMaxPathUnits = 32768;

thread_local uint32_t tLastLibraryError = 0;
thread_local int tLastLibraryErrno = 0;

// The folder of the module that holds this code, with its final separator;
// empty when the system cannot say. In UTF-16, as the system keeps it: a
// folder whose name the ANSI code page cannot hold is found all the same.
std::wstring readOwnFolder()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&readOwnFolder), &self))
        return {};
    std::wstring path(kMaxPathUnits, L'\0');
    DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Asked once: a loaded module does not move.
const std::wstring& ownFolder()
{
    static const std::wstring folder = readOwnFolder();
    return folder;
}

// Whether the name is a file of the system folder ("gdi32" is gdi32.dll).
bool isSystemLibrary(const std::string& name)
{
    char folder[MAX_PATH + 1];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return false;
    std::string path = std::string(folder, length) + "\\" + name;
    if (name.find('.') == std::string::npos) path += ".dll";
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Windows loads ".dll" names as they are: there is no other file name.
std::string sharedObjectName(std::string_view libraryName) { return std::string(libraryName); }

Module loadLibrary(std::string_view libraryName)
{
    if (libraryName.empty() || libraryName.find('\0') != std::string_view::npos) return {};
    const std::string name(libraryName);
    Module module;
    if (name.find_first_of("\\/:") == std::string::npos && !isSystemLibrary(name)) {
        const std::wstring& folder = ownFolder();
        if (!folder.empty())
            module.handle = LoadLibraryExW((folder + systemText(codepage::fromAnsi(name))).c_str(), nullptr,
                                           LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (!module.handle) module.handle = LoadLibraryA(name.c_str());
    return module;
}

void* findEntry(const Module& module, std::string_view entryName)
{
    if (!module.handle || entryName.find('\0') != std::string_view::npos) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module.handle, std::string(entryName).c_str()));
}

uint32_t lastLibraryError() { return tLastLibraryError; }

int lastLibraryErrno() { return tLastLibraryErrno; }

void beforeCall(bool)
{
    SetLastError(ERROR_SUCCESS);
    errno = 0;
}

// GetLastError first: nothing may set it between the call and here.
void afterCall(bool)
{
    tLastLibraryError = GetLastError();
    tLastLibraryErrno = errno;
}

} // namespace loader
