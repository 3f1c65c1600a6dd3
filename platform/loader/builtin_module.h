/*
 * A library built into Kanvo: the platform modules ("gdi32", "user32") that
 * the library loader resolves without the dynamic linker. Each is a name and a
 * table of its entry points by name.
 */
#ifndef KANVO_PLATFORM_LOADER_BUILTIN_MODULE_H
#define KANVO_PLATFORM_LOADER_BUILTIN_MODULE_H

#include <span>
#include <string_view>

struct BuiltinEntry {
    std::string_view name;
    void* address;
};

struct BuiltinModule {
    std::string_view name; // "gdi32", "user32"
    std::span<const BuiltinEntry> entries;
};

// The platform graphics modules, defined by platform/gdi.
const BuiltinModule& gdi32Module();
const BuiltinModule& user32Module();

#endif
