/*
 * The library loader: a library name as the component's binding table writes
 * it ("gdi32", "KANVjpeg.dll") becomes a module, and an entry name becomes an
 * address in it. "gdi32" and "user32", in any case and with or without
 * ".dll", are the platform modules built into Kanvo; any other name ending in
 * ".dll" (any case) is the shared object "lib<stem>.so", opened with the
 * dynamic linker's usual search. Libraries stay loaded until the process ends.
 *
 * The loader also keeps the thread's last library error: what the platform's
 * last-error code (for a built-in module) or errno (for a shared object) was
 * right after the most recent outside call on this thread.
 */
#ifndef KANVO_PLATFORM_LOADER_LIBRARY_LOADER_H
#define KANVO_PLATFORM_LOADER_LIBRARY_LOADER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/loader/builtin_module.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace loader {

// A loaded library; empty when loading failed.
#ifdef _WIN32
// On Windows every library is the system's to load, "gdi32" and "user32"
// too (the converters first beside Kanvo.dll, then by the usual search);
// none is built in, and the last library error is the system's last-error
// code (platform/windows/library_loader.cpp).
struct Module {
    static constexpr const BuiltinModule* builtin = nullptr;
    HMODULE handle = nullptr;
    explicit operator bool() const { return handle != nullptr; }
};
#else
struct Module {
    const BuiltinModule* builtin = nullptr; // a platform module, or
    void* handle = nullptr;                 // a dlopen handle
    explicit operator bool() const { return builtin || handle; }
};
#endif

// The shared-object file name that a ".dll" name stands for ("KANVjpeg.dll"
// gives "libKANVjpeg.so"), or empty text when the name is not of that form.
std::string sharedObjectName(std::string_view libraryName);

// Loads a library by name. An empty module when the name is of no known form
// or the dynamic linker cannot load it.
Module loadLibrary(std::string_view libraryName);

// The address of an entry point by its exact name, or nullptr.
void* findEntry(const Module& module, std::string_view entryName);

// The last library error of this thread.
uint32_t lastLibraryError();

// The C runtime's errno right after this thread's most recent call into a
// library that is not built in, where the converter and the GIF writer say
// why they failed; 0 when the call set none. On Linux it is that call's last
// library error; on Windows the last library error is the system's code and
// errno comes from the C runtime that the libraries share.
int lastLibraryErrno();

// Around an outside call: beforeCall clears errno for a shared object;
// afterCall records the module's error code as the thread's last library
// error (GetLastError for a built-in module, errno for a shared object).
// On Windows beforeCall clears both the system's last error and errno, and
// afterCall records both.
void beforeCall(bool builtin);
void afterCall(bool builtin);

} // namespace loader

#endif
