// URL paths to pages and files; static files with validators and ranges.
#include "server/site.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/page_http.h"

namespace server {
namespace fs = std::filesystem;
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names never sent, whatever folder they are in.
bool hiddenName(const std::string& name)
{
    std::string l = lower(name);
    if (l.empty() || l[0] == '.') return true;
    if (l == "global.asa") return true;
    std::string ext = fs::path(l).extension().string();
    // Scripts of `kanvo run` (.vbs) are source too.
    return ext == ".inc" || ext == ".asa" || ext == ".vbs";
}

bool inside(const fs::path& root, const fs::path& path)
{
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p) return false;
    return true;
}

// Whether any folder or file on the way from root to path (both canonical)
// is one never sent.
bool hiddenWithin(const fs::path& root, const fs::path& path)
{
    for (const fs::path& part : path.lexically_relative(root))
        if (part != "." && hiddenName(part.string())) return true;
    return false;
}

// A decoded URL path made fit for a Location header again: every byte but
// the unreserved ones and the path's own delimiters escaped, so that a
// folder named "a b", "café" or "a?b" is sent back as the same folder.
std::string pathEncode(const std::string& path)
{
    return host::percentEncode(
        path, [](unsigned char c) { return std::isalnum(c) || (c && std::strchr("/-._~!$&'()*+,;=:@", c)); });
}

const char* const kDefaultDocuments[] = {"default.asp", "index.asp", "index.html"};

// The one range of "bytes=a-b", "bytes=a-" or "bytes=-n"; false for a header
// that is not one such range (the whole file is sent then).
bool parseRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last, bool& satisfiable)
{
    satisfiable = true;
    if (header.rfind("bytes=", 0) != 0) return false;
    std::string spec = header.substr(6);
    if (spec.find(',') != std::string::npos) return false;
    size_t dash = spec.find('-');
    if (dash == std::string::npos) return false;
    std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    auto number = [](const std::string& s, uint64_t& out) {
        if (s.empty() || s.size() > 19) return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = std::stoull(s);
        return true;
    };
    uint64_t x = 0, y = 0;
    if (a.empty()) {
        if (!number(b, y)) return false;
        if (y == 0 || size == 0) {
            satisfiable = false;
            return true;
        }
        first = y >= size ? 0 : size - y;
        last = size - 1;
        return true;
    }
    if (!number(a, x)) return false;
    if (!b.empty() && (!number(b, y) || y < x)) return false;
    if (x >= size) {
        satisfiable = false;
        return true;
    }
    first = x;
    last = b.empty() || y >= size ? size - 1 : y;
    return true;
}

// The HTTP date of an If-Modified-Since header, as seconds; -1 when unreadable.
int64_t parseHttpDate(const std::string& text)
{
    struct tm tm {};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end) return -1;
    return int64_t(timegm(&tm));
}

} // namespace

Site::Site(const fs::path& root) : root_(fs::canonical(root)) {}

Resolved Site::resolve(const std::string& rawPath) const
{
    Resolved out;
    // Decode first, then judge the segments, so that %2e%2e, %2f and the like
    // are seen for what they are.
    std::string decoded;
    for (size_t i = 0; i < rawPath.size(); ++i) {
        char c = rawPath[i];
        if (c == '%') {
            if (i + 2 >= rawPath.size() || hexDigit(rawPath[i + 1]) < 0 || hexDigit(rawPath[i + 2]) < 0) {
                out.target = Target::BadRequest;
                return out;
            }
            char d = char(hexDigit(rawPath[i + 1]) * 16 + hexDigit(rawPath[i + 2]));
            i += 2;
            // An encoded "/" or "\" would hide a segment boundary: refused.
            if (d == '/' || d == '\\') {
                out.target = Target::Forbidden;
                return out;
            }
            c = d;
        }
        if (c == '\0') {
            out.target = Target::BadRequest;
            return out;
        }
        if (c == '\\') {
            out.target = Target::Forbidden;
            return out;
        }
        decoded += c;
    }
    if (decoded.empty() || decoded[0] != '/') {
        out.target = Target::BadRequest;
        return out;
    }
    std::vector<std::string> segments;
    size_t pos = 1;
    while (pos <= decoded.size()) {
        size_t slash = decoded.find('/', pos);
        if (slash == std::string::npos) slash = decoded.size();
        std::string segment = decoded.substr(pos, slash - pos);
        pos = slash + 1;
        if (segment.empty()) continue;
        if (segment == "." || segment == "..") {
            out.target = Target::Forbidden;
            return out;
        }
        if (hiddenName(segment)) return out; // NotFound
        segments.push_back(segment);
    }
    bool trailingSlash = decoded.back() == '/';
    fs::path path = root_;
    std::string urlPath;
    for (const std::string& s : segments) {
        path /= s;
        urlPath += "/" + s;
    }
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return out; // NotFound
    // A symbolic link may lead anywhere inside the site, and nowhere else.
    if (!inside(root_, real)) {
        out.target = Target::Forbidden;
        return out;
    }
    // Nor to what is never sent: a link to .git/ is as hidden as .git/ itself.
    if (hiddenWithin(root_, real)) return out;
    if (fs::is_directory(real, ec)) {
        if (!trailingSlash && !segments.empty()) {
            out.target = Target::Redirect;
            out.location = pathEncode(urlPath + "/");
            return out;
        }
        for (const char* name : kDefaultDocuments) {
            fs::path candidate = fs::canonical(real / name, ec);
            if (!ec && inside(root_, candidate) && fs::is_regular_file(candidate, ec)) {
                real = candidate;
                urlPath += std::string("/") + name;
                ec.clear();
                goto found;
            }
            ec.clear();
        }
        return out; // NotFound: no listing of folders
    }
    // A file named as a folder ("/index.html/") is not there, as a file system says (ENOTDIR).
    if (trailingSlash && !segments.empty()) return out;
found:
    if (!fs::is_regular_file(real, ec)) return out;
    // The link's target is judged too: a link named a.txt to global.asa stays unsent.
    if (hiddenWithin(root_, real)) return out;
    out.file = real;
    out.urlPath = urlPath.empty() ? "/" : urlPath;
    out.target = lower(real.extension().string()) == ".asp" ? Target::Page : Target::File;
    return out;
}

void Site::serveFile(Exchange& ex, const Resolved& file) const
{
    int fd = ::open(file.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        ex.respond(404, {{"Content-Type", "text/html; charset=utf-8"}}, errorPage(404));
        return;
    }
    uint64_t size = uint64_t(st.st_size);
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", (unsigned long long)size,
                  (unsigned long long)(int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec));
    std::string etag = tag;
    std::string modified = host::httpDate(st.st_mtim.tv_sec);
    Headers headers = {{"Content-Type", contentTypeOf(file.file)},
                       {"Last-Modified", modified},
                       {"ETag", etag},
                       {"Accept-Ranges", "bytes"}};
    // A validator that still matches: 304, no body.
    const std::string* noneMatch = ex.header("If-None-Match");
    const std::string* since = ex.header("If-Modified-Since");
    bool notModified = false;
    if (noneMatch) {
        notModified = noneMatch->find(etag) != std::string::npos || *noneMatch == "*";
    } else if (since) {
        int64_t t = parseHttpDate(*since);
        notModified = t >= 0 && int64_t(st.st_mtim.tv_sec) <= t;
    }
    if (notModified) {
        ::close(fd);
        ex.respond(304, {{"Last-Modified", modified}, {"ETag", etag}}, {});
        return;
    }
    const std::string* range = ex.header("Range");
    const std::string* ifRange = ex.header("If-Range");
    if (range && (!ifRange || *ifRange == etag || *ifRange == modified)) {
        uint64_t first = 0, last = 0;
        bool satisfiable = true;
        if (parseRange(*range, size, first, last, satisfiable)) {
            if (!satisfiable) {
                ::close(fd);
                ex.respond(416, {{"Content-Range", "bytes */" + std::to_string(size)},
                                 {"Content-Type", "text/html; charset=utf-8"}},
                           errorPage(416));
                return;
            }
            headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                      std::to_string(size));
            ex.respondFile(206, std::move(headers), fd, first, last - first + 1);
            return;
        }
    }
    ex.respondFile(200, std::move(headers), fd, 0, size);
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string errorPage(int status, const std::string& detail)
{
    static const char* const kSentences[][2] = {
        {"400", "The request's path cannot be read."},
        {"403", "You may not see this."},
        {"404", "There is nothing here."},
        {"405", "This address does not take that method."},
        {"413", "The request is larger than this server takes."},
        {"416", "The range asked for lies outside the file."},
        {"500", "The page could not be shown."},
        {"503", "The server is stopping."},
    };
    std::string code = std::to_string(status);
    std::string sentence;
    for (const auto& entry : kSentences)
        if (code == entry[0]) sentence = entry[1];
    std::string title = code + " " + reasonPhrase(status);
    std::string body = "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head>\n<body><h1>" + title +
                       "</h1>\n<p>" + sentence + "</p>\n";
    if (!detail.empty()) body += "<pre>" + detail + "</pre>\n";
    return body + "</body></html>\n";
}

std::string contentTypeOf(const fs::path& file)
{
    static const char* const kTypes[][2] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"}, {".xml", "application/xml"},
        {".csv", "text/csv; charset=utf-8"},   {".svg", "image/svg+xml"},
        {".png", "image/png"},                 {".gif", "image/gif"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},
        {".bmp", "image/bmp"},                 {".ico", "image/x-icon"},
        {".webp", "image/webp"},               {".avif", "image/avif"},
        {".pdf", "application/pdf"},           {".zip", "application/zip"},
        {".gz", "application/gzip"},           {".wasm", "application/wasm"},
        {".woff", "font/woff"},                {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},                  {".otf", "font/otf"},
        {".mp4", "video/mp4"},                 {".webm", "video/webm"},
        {".mp3", "audio/mpeg"},                {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
    };
    std::string ext = lower(file.extension().string());
    for (const auto& entry : kTypes)
        if (ext == entry[0]) return entry[1];
    return "application/octet-stream";
}

} // namespace server
