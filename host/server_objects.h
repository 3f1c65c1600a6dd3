/*
 * The objects a server page finds ready: Server, Response, Request,
 * Session and Application. What they reach outside the script (the request,
 * the response being built, the output, the way objects are made, the
 * site's folders, the session and application state) comes in as a
 * PageContext; the page runner fills it for `kanvo run` and the server for
 * each request, and hands the objects to the interpreter through
 * PageServices::objects. The objects themselves live in request_object.cpp,
 * response_object.cpp, server_object.cpp and session_objects.cpp.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/page_http.h"
#include "host/page_services.h"
#include "host/script_object.h"
#include "host/session_state.h"

namespace host {

struct PageContext {
    std::filesystem::path pageFolder;  // absolute
    std::filesystem::path siteRoot;    // absolute; MapPath never leads out of it
    std::string scriptName = "/";      // the page's URL path, for relative MapPath
    const PageRequest* request = nullptr;
    PageResponse* response = nullptr;
    // Text and bytes the page writes, in order.
    std::function<void(std::u16string_view)> write;
    std::function<void(std::string_view)> writeBytes;
    // Response.Clear and Response.Flush.
    std::function<void()> clear;
    std::function<void()> flush;
    // Creates the object of a programmatic name; throws ScriptError (429).
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
    // The visitor's session, made at the first use; unset where there are
    // no sessions (the page then fails when it touches Session).
    std::function<std::shared_ptr<SessionState>(PageResponse&)> session;
    ApplicationState* application = nullptr;
    // Server.ScriptTimeout in seconds; the watchdog reads it as the page runs.
    std::atomic<int> scriptTimeout{90};
    PageErrorInfo lastError;
    // Raised by the watchdog; the interpreter reads it (PageServices::cancel).
    std::atomic<bool> cancel{false};
};

// Server.MapPath: a virtual path ("/img/a.gif") from the site's root, any
// other from the page's folder; backslashes read as "/". The result is
// absolute and normal; a path that would lead above the root fails with
// invalid procedure call (5).
std::u16string mapPath(const PageContext& page, const std::u16string& path);

// Values of one name in a query string, decoded ("+" and %XX), joined with
// ", " when the name comes more than once; found false when it is absent.
std::u16string queryValue(const std::string& query, const std::u16string& name, bool& found);

// Server.HTMLEncode, Server.URLEncode, Server.URLPathEncode.
std::u16string htmlEncode(std::u16string_view text);
std::string urlEncode(std::string_view utf8);
std::string urlPathEncode(std::string_view utf8);

std::shared_ptr<ScriptObject> makeServerObject(PageContext& page);
std::shared_ptr<ScriptObject> makeResponseObject(PageContext& page);
std::shared_ptr<ScriptObject> makeRequestObject(PageContext& page);
std::shared_ptr<ScriptObject> makeSessionObject(PageContext& page);
std::shared_ptr<ScriptObject> makeApplicationObject(PageContext& page);

// Helpers the page objects share.
void expectArgs(const std::vector<Argument>& args, size_t count, const std::u16string& name);
[[noreturn]] void noMember(const std::u16string& name);
// A run-time error of the page objects: number 5 with its own text.
[[noreturn]] void pageObjectError(const std::string& text);
// An argument's value, an object's default value taken.
Value plainValue(const Value& v);

} // namespace host
