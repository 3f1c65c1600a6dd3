/*
 * What a page's script reaches outside itself: where its output goes, how
 * objects are created, the page's folder and query, the named objects it
 * finds ready (Response, Request, Server, Session, Application: whoever runs
 * the page puts them here) and the flag that stops a page that runs too long.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/script_object.h"

namespace host {

struct PageServices {
    std::filesystem::path pageFolder;  // absolute
    std::string query;                 // "a=1&b=two", as given
    std::function<void(std::u16string_view)> write;
    // Creates the object of a programmatic name; throws ScriptError (429).
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
    // The page's named objects, by folded name ("response", "server", ...).
    // A variable or procedure of the script of the same name hides one.
    std::vector<std::pair<std::u16string, std::shared_ptr<ScriptObject>>> objects;
    // When set and it becomes true (from any thread), the script stops at its
    // next statement or loop turn with ScriptTimedOut.
    const std::atomic<bool>* cancel = nullptr;
};

} // namespace host
