/*
 * The site folder as the web sees it: a URL path mapped to a page, a
 * static file or a refusal, and static files answered with their type,
 * length, validators, 304s and ranges. The rules hold whatever the URL
 * holds: nothing outside ROOT is reached (no "..", no encoded slash or
 * dot, no symbolic link that leads out), and the source of a page,
 * global.asa, include files and dot files are never sent.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "server/http_server.h"

namespace server {

enum class Target {
    Page,      // an .asp page to run
    File,      // a static file
    Redirect,  // a folder named without its final "/": 301 to the same with it
    NotFound,  // 404: absent, or never served (global.asa, .inc, dot files)
    Forbidden, // 403: a path that tries to leave the site
    BadRequest // 400: a path that is no path (bad percent escapes, NUL)
};

struct Resolved {
    Target target = Target::NotFound;
    std::filesystem::path file;  // the page or file, canonical
    std::string urlPath;         // decoded URL path of it ("/dir/index.asp")
    std::string location;        // for Redirect, percent-encoded
};

class Site {
public:
    // root must exist; it is made canonical here.
    explicit Site(const std::filesystem::path& root);
    const std::filesystem::path& root() const { return root_; }

    // path: the request's path, still percent-encoded.
    Resolved resolve(const std::string& path) const;

    // Answers a GET or HEAD of a static file (200, 206, 304, 416).
    void serveFile(Exchange& ex, const Resolved& file) const;

private:
    std::filesystem::path root_;
};

// Short HTML answers: 400, 403, 404, 405, 413, 500, 503.
std::string errorPage(int status, const std::string& detail = {});
const char* reasonPhrase(int status);
// The Content-Type for a file name's extension (application/octet-stream when unknown).
std::string contentTypeOf(const std::filesystem::path& file);

} // namespace server
