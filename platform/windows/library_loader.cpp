/*
 * platform/loader/library_loader.h on Windows: every name goes to the
 * system's LoadLibraryA as the binding table writes it ("gdi32",
 * "KANVjpeg.dll"), with the system's usual search; entries come from
 * GetProcAddress by their plain names, and the last library error is the
 * system's last-error code right after the call. errno is the C runtime's
 * (msvcrt.dll), which the component and the libraries it loads share.
 */
#include "platform/loader/library_loader.h"

#include <cerrno>
#include <string>

namespace loader {
namespace {

thread_local uint32_t tLastLibraryError = 0;
thread_local int tLastLibraryErrno = 0;

} // namespace

// Windows loads ".dll" names as they are: there is no other file name.
std::string sharedObjectName(std::string_view libraryName) { return std::string(libraryName); }

Module loadLibrary(std::string_view libraryName)
{
    if (libraryName.empty() || libraryName.find('\0') != std::string_view::npos) return {};
    Module module;
    module.handle = LoadLibraryA(std::string(libraryName).c_str());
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
