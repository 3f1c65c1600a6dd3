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
namespace {

std::u16string widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

void* EntryCell::resolve()
{
    loader::Module module = loader::loadLibrary(library_);
    if (!module) {
        throw BindingFailure{raiseError(KANVO_E_FILENOTFOUND, u"File not found: " + widen(library_))};
    }
    void* found = loader::findEntry(module, entry_);
    if (!found) {
        throw BindingFailure{raiseError(KANVO_E_ENTRYNOTFOUND,
                                        u"Can't find DLL entry point " + widen(entry_) + u" in " + widen(library_))};
    }
    // builtin_ first: a reader that sees the address also sees the kind.
    builtin_.store(module.builtin != nullptr, std::memory_order_relaxed);
    cell_.store(found, std::memory_order_release);
    return found;
}

} // namespace binding
