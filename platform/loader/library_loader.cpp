/*
 * Library loading by name for the binding table. Built-in modules are
 * matched first, case-insensitively; a ".dll" name goes to dlopen as
 * "lib<stem>.so" with RTLD_NOW so that a library with an unresolved symbol
 * fails here, at its first call, and not later in the middle of a method.
 * The search is the one the dynamic linker makes for the object that holds
 * this loader (libkanvo.so, whose RUNPATH $ORIGIN finds its siblings): we
 * ask the linker for that object's search path and try each folder in turn,
 * then fall back to a plain dlopen. Asking instead of relying on dlopen's
 * view of its caller keeps the search right when a tool wraps dlopen (a
 * sanitizer's interceptor makes itself the caller).
 */
#include <cerrno>
#include <dlfcn.h>
#include <link.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/loader/library_loader.h"

namespace loader {
namespace {

thread_local uint32_t tLastLibraryError = 0;
thread_local int tLastLibraryErrno = 0;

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

// The folders the dynamic linker searches for the object that holds this
// code: its RUNPATH (expanded), LD_LIBRARY_PATH, the system folders.
std::vector<std::string> ownSearchPath()
{
    std::vector<std::string> folders;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownSearchPath), &info)) return folders;
    void* self = info.dli_fname ? dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    if (!self) self = dlopen(nullptr, RTLD_LAZY); // the code is in the main program
    if (!self) return folders;
    Dl_serinfo size{};
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<unsigned char> buffer(size.dls_size);
        auto* list = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *list = size;
        if (dlinfo(self, RTLD_DI_SERINFO, list) == 0) {
            for (unsigned i = 0; i < list->dls_cnt; ++i) {
                if (list->dls_serpath[i].dls_name && *list->dls_serpath[i].dls_name) {
                    folders.emplace_back(list->dls_serpath[i].dls_name);
                }
            }
        }
    }
    dlclose(self);
    return folders;
}

void* openShared(const std::string& file)
{
    for (const std::string& folder : ownSearchPath()) {
        std::string path = folder + (folder.back() == '/' ? "" : "/") + file;
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
    if (!file.empty()) module.handle = openShared(file);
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

uint32_t lastLibraryError() { return tLastLibraryError; }

int lastLibraryErrno() { return tLastLibraryErrno; }

void beforeCall(bool builtin)
{
    if (!builtin) errno = 0;
}

void afterCall(bool builtin)
{
    tLastLibraryError = builtin ? GetLastError() : static_cast<uint32_t>(errno);
    if (!builtin) tLastLibraryErrno = errno;
}

} // namespace loader
