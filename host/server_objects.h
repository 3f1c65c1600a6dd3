/*
 * The objects a server page finds ready: Server (CreateObject, MapPath),
 * Response (Write), Request (QueryString) and Err (Number, Description,
 * Source, Clear, Raise). What they reach outside the script (the output, the
 * way objects are created, the page's folder, the query) comes in as
 * PageServices.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/script_object.h"

namespace host {

struct PageServices {
    std::filesystem::path pageFolder;  // absolute
    std::string query;                 // "a=1&b=two", as given
    std::function<void(std::u16string_view)> write;
    // Creates the object of a programmatic name; throws ScriptError (429).
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
};

// The state behind Err.
struct ErrState {
    int32_t number = 0;
    std::u16string description;
    std::u16string source;
    void clear() { *this = ErrState(); }
};

// Server.MapPath: a path relative to the page's folder (a leading "/" or "\"
// also starts there), backslashes read as "/", made absolute and normal.
std::u16string mapPath(const std::filesystem::path& pageFolder, const std::u16string& path);

// Values of one name in a query string, decoded ("+" and %XX), joined with
// ", " when the name comes more than once; found false when it is absent.
std::u16string queryValue(const std::string& query, const std::u16string& name, bool& found);

std::shared_ptr<ScriptObject> makeServerObject(PageServices& services);
std::shared_ptr<ScriptObject> makeResponseObject(PageServices& services);
std::shared_ptr<ScriptObject> makeRequestObject(PageServices& services);
std::shared_ptr<ScriptObject> makeErrObject(ErrState& state);

} // namespace host
