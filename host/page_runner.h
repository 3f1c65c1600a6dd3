/*
 * One run of a page: read the file, parse it as a server page (.asp) or a
 * plain script (anything else), run it with its page objects, and report
 * an error as "PAGE:LINE:COLUMN: error NUMBER: DESCRIPTION". `kanvo run`
 * and the server both run pages through here; the server adds the request,
 * a sink for the response, the session and the application.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/page_http.h"
#include "host/script_object.h"
#include "host/session_state.h"

namespace host {

struct PageContext;
struct Program;
class PageSource;

struct PageRun {
    std::string pagePath;  // as given; the error report names it so
    std::string pageName;  // the name in the error report; pagePath when empty
    // The site's root folder: MapPath("/x") starts there and no mapped path
    // leads out of it; includes are found from it. Empty: the page's folder.
    std::string siteRoot;
    std::string query;     // --query
    std::string form;      // --form: a URL-encoded body, as if posted
    // The request as the server received it; when null, one is made from
    // query and form (GET, or POST with a form).
    const PageRequest* request = nullptr;
    // Creates objects for CreateObject and Server.CreateObject.
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
    // A script file's own: its arguments (WScript.Arguments), where
    // WScript.StdErr writes (unset: PageResult::errorOutput) and the program
    // running it (WScript.FullName).
    std::vector<std::string> arguments;
    std::function<void(std::string_view)> writeError;
    std::string hostPath;
    // Where the page's output goes (UTF-8) as it is written; when unset and
    // no send is set it is collected in PageResult::output.
    std::function<void(std::string_view)> write;
    // The server's sink: the response's headers (sent with the first call)
    // and the next piece of its body; last is true once, at the page's end.
    // With it set, output is held as Response.Buffer says.
    std::function<void(const PageResponse& response, std::string_view body, bool last)> send;
    // The visitor's session, made at the first use (its cookie then goes
    // into the response); unset: one of the run's own.
    std::function<std::shared_ptr<SessionState>(PageResponse&)> session;
    ApplicationState* application = nullptr; // null: one of the run's own
    int scriptTimeout = 90; // seconds
    // Called with the page's context as it starts and with null as it ends,
    // for a watchdog that stops it when it runs past its time.
    std::function<void(PageContext*)> watch;
    // A custom error page's run: the status it starts with, and the error
    // Server.GetLastError describes.
    int status = 200;
    std::string statusText = "OK";
    const PageErrorInfo* lastError = nullptr;
};

struct PageResult {
    int exitCode = 0;      // 0 success (or WScript.Quit's status), 1 a syntax or run-time error, 2 an unreadable page
    std::string output;    // what the page wrote (UTF-8) and has not passed to a sink
    std::string errorOutput; // what a script wrote to WScript.StdErr, without PageRun::writeError
    std::string error;     // the report line, without its line break
    int errorNumber = 0, errorLine = 0, errorColumn = 0;
    std::string errorText; // the description alone
    // Where and what, for Server.GetLastError: the file the error is in (as
    // the report names it), the text of its line, Err.Source, and whether it
    // is a syntax error (or one of the page's includes and directives).
    std::string errorFile, errorLineText, errorSource;
    enum class ErrorKind { None, Runtime, Compilation, Preparation } errorKind = ErrorKind::None;
    PageResponse response; // status, headers and cookies as the page left them
};

// The ASPError values of a failed run; siteRoot turns a file's path under
// it into its URL path.
PageErrorInfo errorInfoOf(const PageResult& result, const std::string& siteRoot);

// Pages larger than this are refused unread.
constexpr size_t kMaxPageBytes = 16 * 1024 * 1024;

PageResult runPage(const PageRun& run);

// A page is run as a server page when its name ends in ".asp" (any case),
// as a script file otherwise.
bool isServerPage(const std::string& path);

// Runs source text directly, as a page of the given kind in folder.
PageResult runSource(const std::string& source, bool serverPage, const std::string& pageName,
                     const std::string& folder, const PageRun& run);

// A page parsed once for many runs (the server keeps pages parsed), with
// every file it was made from (the page, and what it includes): the parse
// holds while none of them changes.
struct ParsedPage {
    std::shared_ptr<const Program> program;   // null after a syntax error
    std::shared_ptr<const PageSource> source; // maps an error's place back to its file
    std::vector<std::string> files;
    bool serverPage = true; // false: a script file, which gets WScript
};
// source is the text of the file pagePath; siteRoot as in PageRun. A syntax
// error leaves program null and the report in result.
ParsedPage parsePage(const std::string& source, bool serverPage, const std::string& pagePath,
                     const std::string& pageName, const std::string& siteRoot, PageResult& result);
// Runs a parsed page; many runs may share one at once.
PageResult runProgram(const ParsedPage& page, const std::string& pageName, const std::string& folder,
                      const PageRun& run);

// Reads a page whole; false with the report in error when it cannot be read
// or is larger than kMaxPageBytes.
bool readPage(const std::string& path, std::string& text, std::string& error);

} // namespace host
