/*
 * Creating objects by programmatic name, as CreateObject does: the host's
 * own objects (Scripting.Dictionary, VBScript.RegExp) by name, any other
 * name's class through the registry (CLSIDFromProgID, CoCreateInstance). When
 * Kanvo.ctlKanvo is not registered, the component library given here
 * (normally the libkanvo.so beside the program) is loaded and asked for its
 * class object directly, so that pages run without a registration step.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/script_object.h"

namespace host {

class ObjectFactory {
public:
    explicit ObjectFactory(std::filesystem::path componentLibrary);
    // Throws ScriptError 429 naming the progId when no object can be made.
    std::shared_ptr<ScriptObject> create(const std::u16string& progId);

private:
    std::shared_ptr<ScriptObject> createFromLibrary(const std::u16string& progId);

    std::filesystem::path componentLibrary_;
};

// The component library beside a program: libkanvo.so in the library folder
// it was installed with, else <program's folder>/../lib/libkanvo.so.
std::filesystem::path componentBesideProgram();

} // namespace host
