/*
 * Resolving a binding entry: load the library by its name, look the entry
 * up, store the address. A failure raises the error the script sees: "File
 * not found: <library>" for a library, "Can't find DLL entry point <entry>
 * in <library>" for an entry point; the cell stays empty, so a library that
 * appears later is found at a later call.
 */
#include <string>

#include "component/binding/binding_table.h"
#include "platform/automation/error_info.h"

namespace binding {

void* EntryCell::resolve()
{
    loader::Module module = loader::loadLibrary(library_);
    if (!module) {
        std::string message = "File not found: " + std::string(library_);
        throw BindingFailure{raiseByteError(KANVO_E_FILENOTFOUND, message, u"Kanvo")};
    }
    void* found = loader::findEntry(module, entry_);
    if (!found) {
        std::string message = "Can't find DLL entry point " + std::string(entry_) + " in " + std::string(library_);
        throw BindingFailure{raiseByteError(KANVO_E_ENTRYNOTFOUND, message, u"Kanvo")};
    }
    // builtin_ first: a reader that sees the address also sees the kind.
    builtin_.store(module.builtin != nullptr, std::memory_order_relaxed);
    cell_.store(found, std::memory_order_release);
    return found;
}

} // namespace binding
