/*
 * Err: the last run-time error a script took with On Error Resume Next, or
 * raised itself (Number, Description, Source, HelpFile, HelpContext, Raise,
 * Clear). The state lives in the interpreter; the object reads and writes it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/script_object.h"

namespace host {

struct ErrState {
    int32_t number = 0;
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    int32_t helpContext = 0;
    void clear() { *this = ErrState(); }
};

// The ScriptError that Err.Raise throws: number, and source, description,
// help file and context where given. A description left out is the
// dialect's text for the number (when it is one of the runtime's) or
// "Unknown runtime error".
ScriptError raisedError(int32_t number, const std::u16string* source, const std::u16string* description,
                        const std::u16string* helpFile, const int32_t* helpContext);

std::shared_ptr<ScriptObject> makeErrObject(ErrState& state);

} // namespace host
