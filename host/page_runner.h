/*
 * One run of a page, as `kanvo run` does it: read the file, parse it as a
 * server page (.asp) or a plain script (anything else), run it, and report
 * an error as "PAGE:LINE:COLUMN: error NUMBER: DESCRIPTION".
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/script_object.h"

namespace host {

struct PageRun {
    std::string pagePath;  // as given; the error report names it so
    std::string query;     // --query
    // Creates objects for CreateObject and Server.CreateObject.
    std::function<std::shared_ptr<ScriptObject>(const std::u16string& progId)> createObject;
};

struct PageResult {
    int exitCode = 0;      // 0 success, 1 a syntax or run-time error, 2 an unreadable page
    std::string output;    // what the page wrote (UTF-8), up to the error if any
    std::string error;     // the report line, without its line break
};

PageResult runPage(const PageRun& run);

// Runs source text directly, as a page of the given kind in folder.
PageResult runSource(const std::string& source, bool serverPage, const std::string& pageName,
                     const std::string& folder, const PageRun& run);

} // namespace host
