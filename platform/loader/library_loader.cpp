/*
 * Library loading by name for the binding table. Built-in modules are
 * matched first, case-insensitively; a ".dll" name goes to dlopen as
 * "lib<stem>.so" with RTLD_NOW so that a library with an unresolved symbol
 * fails here, at its first call, and not later in the middle of a method.
 * Called from within libkanvo.so, dlopen uses that library's RUNPATH
 * ($ORIGIN), which finds its siblings in the same directory.
 */
#include <cerrno>
#include <dlfcn.h>

#include "platform/gdi/gdi.h"
#include "platform/loader/library_loader.h"

namespace loader {
namespace {

thread_local uint32_t tLastLibraryError = 0;
thread_local std::string tLastLoadFailure;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool hasDllSuffix(std::string_view name)
{
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".dll");
}

const BuiltinModule* builtinNamed(std::string_view name)
{
    std::string_view stem = hasDllSuffix(name) ? name.substr(0, name.size() - 4) : name;
    if (equalsIgnoringCase(stem, "gdi32")) return &gdi32Module();
    if (equalsIgnoringCase(stem, "user32")) return &user32Module();
    return nullptr;
}

} // namespace

std::string sharedObjectName(std::string_view libraryName)
{
    if (!hasDllSuffix(libraryName)) return {};
    std::string_view stem = libraryName.substr(0, libraryName.size() - 4);
    // A stem with a directory part or a NUL would reach outside the search
    // path; library names come from our own table, but we refuse them all
    // the same.
    if (stem.empty() || stem.find('/') != std::string_view::npos || stem.find('\0') != std::string_view::npos) {
        return {};
    }
    return "lib" + std::string(stem) + ".so";
}

Module loadLibrary(std::string_view libraryName)
{
    Module module;
    if (const BuiltinModule* builtin = builtinNamed(libraryName)) {
        module.builtin = builtin;
        return module;
    }
    std::string file = sharedObjectName(libraryName);
    if (file.empty()) {
        tLastLoadFailure = "not a library name: " + std::string(libraryName);
        return module;
    }
    module.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
        const char* why = dlerror();
        tLastLoadFailure = why ? why : file;
    }
    return module;
}

void* findEntry(const Module& module, std::string_view entryName)
{
    if (module.builtin) {
        for (const BuiltinEntry& entry : module.builtin->entries) {
            if (entry.name == entryName) return entry.address;
        }
        return nullptr;
    }
    if (!module.handle) return nullptr;
    std::string name(entryName);
    dlerror();
    return dlsym(module.handle, name.c_str());
}

std::string lastLoadFailure() { return tLastLoadFailure; }

uint32_t lastLibraryError() { return tLastLibraryError; }

void setLastLibraryError(uint32_t code) { tLastLibraryError = code; }

void beforeCall(bool builtin)
{
    if (!builtin) errno = 0;
}

void afterCall(bool builtin)
{
    tLastLibraryError = builtin ? GetLastError() : static_cast<uint32_t>(errno);
}

} // namespace loader
