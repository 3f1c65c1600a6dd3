/*
 * The objects a server page finds ready: Server (CreateObject, MapPath),
 * Response (Write), Request (QueryString). What they reach outside the
 * script (the output, the way objects are created, the page's folder, the
 * query) comes in as PageServices.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/page_services.h"

namespace host {

// Server.MapPath: a path relative to the page's folder (a leading "/" or "\"
// also starts there), backslashes read as "/", made absolute and normal.
std::u16string mapPath(const std::filesystem::path& pageFolder, const std::u16string& path);

// Values of one name in a query string, decoded ("+" and %XX), joined with
// ", " when the name comes more than once; found false when it is absent.
std::u16string queryValue(const std::string& query, const std::u16string& name, bool& found);

std::shared_ptr<ScriptObject> makeServerObject(PageServices& services);
std::shared_ptr<ScriptObject> makeResponseObject(PageServices& services);
std::shared_ptr<ScriptObject> makeRequestObject(PageServices& services);

} // namespace host
