/*
 * One run of a page, as `kanvo run` does it: read the file, parse it as a
 * server page (.asp) or a plain script (anything else), run it, and report
 * an error as "PAGE:LINE:COLUMN: error NUMBER: DESCRIPTION".
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/script_object.h"

namespace host {

struct PageRun {
    std::string pagePath;  // as given; the error report names it so
    std::string query;     // --query
    std::string siteRoot;  // where #include virtual paths start; empty: the page's folder
    // Creates objects for CreateObject and Server.CreateObject.
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
    // Where the page's output goes (UTF-8) as it is written; when unset it is
    // collected in PageResult::output.
    std::function<void(std::string_view)> write;
};

struct PageResult {
    int exitCode = 0;      // 0 success, 1 a syntax or run-time error, 2 an unreadable page
    std::string output;    // what the page wrote (UTF-8), up to the error if any, without a write sink
    std::string error;     // the report line, without its line break
};

// Pages larger than this are refused unread.
constexpr size_t kMaxPageBytes = 16 * 1024 * 1024;

PageResult runPage(const PageRun& run);

// Runs source text directly, as a page of the given kind in folder.
PageResult runSource(const std::string& source, bool serverPage, const std::string& pageName,
                     const std::string& folder, const PageRun& run);

} // namespace host
