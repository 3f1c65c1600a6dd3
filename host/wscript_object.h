/*
 * WScript: the object a script file (.vbs) finds ready, as the platform's
 * console script host gives it. Server pages do not get it. Echo and
 * StdOut write to the run's output, StdErr to its error stream; Quit ends
 * the run with an exit status (PageEnded carrying it).
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/script_object.h"

namespace host {

struct ScriptHostContext {
    std::string scriptFullName;          // the script's absolute path
    std::vector<std::string> arguments;  // after the script's name, UTF-8
    std::string hostFullName;            // the program running the script
    std::function<void(std::u16string_view)> write;      // standard output
    std::function<void(std::u16string_view)> writeError; // standard error
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
    const std::atomic<bool>* cancel = nullptr; // ends a Sleep early, as a timeout
};

std::shared_ptr<ScriptObject> makeWScriptObject(ScriptHostContext context);

// What Echo and the text streams write for a value: CStr's text, except
// that Booleans read -1 and 0 and Null reads "null", as the host shows them.
std::u16string echoText(const Value& value);

} // namespace host
