/*
 * What a page sees of its request and leaves for its response, in the
 * shape HTTP gives them but with no HTTP code: the server fills a
 * PageRequest from libmicrohttpd and sends a PageResponse, `kanvo run`
 * fills one from its command line and prints only the body.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct PageRequest {
    std::string method = "GET";
    std::string query;        // the raw query string, without "?"
    std::string body;         // the raw request body
    // The form's fields when the server decoded them (multipart bodies);
    // otherwise Request.Form reads a URL-encoded body itself.
    std::optional<std::vector<std::pair<std::string, std::string>>> formFields;
    std::string scriptName;   // the page's URL path, "/dir/page.asp"
    std::string pathInfo;     // what followed it in the URL (usually empty)
    std::string pathTranslated; // the page's file
    std::string remoteAddr = "127.0.0.1";
    std::string remotePort = "0";
    std::string serverName = "localhost";
    std::string serverPort = "80";
    std::string serverProtocol = "HTTP/1.1";
    bool https = false;
    // Header fields as received, names as sent; repeated fields stay repeated.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first field of that name (case-insensitive), or nullptr.
    const std::string* header(std::string_view name) const;
    std::string contentType() const { auto* h = header("Content-Type"); return h ? *h : std::string(); }
};

// One "name=value" pair of a Cookie header field, as sent (not decoded);
// hasValue is false for a pair without "=".
struct CookiePair {
    std::string name;
    std::string value;
    bool hasValue = false;
};
// The pairs of a Cookie field ("a=1; b=2"), in order, spaces before each
// pair dropped, empty pairs skipped.
std::vector<CookiePair> cookiePairs(const std::string& field);

// One cookie the page sets: a value or keyed values (name=a=1&b=2).
struct ResponseCookie {
    std::string name;
    std::string value;
    std::vector<std::pair<std::string, std::string>> keys;
    std::optional<double> expires; // a script date; absent: ends with the browser
    std::string path = "/";
    std::string domain;
    bool secure = false;
    bool httpOnly = false;
};

struct PageResponse {
    int status = 200;
    std::string statusText = "OK";
    std::string contentType = "text/html";
    std::string charset;        // Response.Charset; the body is UTF-8 unless it names another
    std::string cacheControl;   // Response.CacheControl ("private" unless set)
    std::optional<double> expiresAbsolute; // a script date in local time
    std::vector<std::pair<std::string, std::string>> headers; // Response.AddHeader
    std::vector<ResponseCookie> cookies;
    bool buffer = true;
    bool headersSent = false;   // after the first Flush (or unbuffered write)

    // Content-Type with the charset, as it goes out.
    std::string contentTypeHeader() const;
    // "Set-Cookie" values, one per cookie.
    std::vector<std::string> setCookieHeaders() const;
    // Every header the page made (Content-Type, Cache-Control, Expires,
    // Set-Cookie, AddHeader), in order.
    std::vector<std::pair<std::string, std::string>> allHeaders() const;
};

// What Server.GetLastError describes: in a custom error page, the error of
// the page that failed, with the values the classic ASPError object gives;
// elsewhere Number 0 and empty texts.
struct PageErrorInfo {
    std::string aspCode;        // "ASP 0113" for errors of the page processor, else ""
    int32_t number = 0;         // the error as an HRESULT (0x800A000B for error 11)
    std::string source;         // the text of the line where it happened
    std::string category;       // "Microsoft VBScript runtime", "... compilation", "Active Server Pages"
    std::string file;           // the URL path of the page (or include) it is in
    int line = 0;
    int column = 0;
    std::string description;
    std::string aspDescription; // the processor's longer text, where it has one
};

// Text for an HTTP date (RFC 7231, "Tue, 22 Dec 2026 10:11:48 GMT").
std::string httpDate(int64_t unixSeconds);
// A script date (local time) as seconds since 1970, UTC.
int64_t unixSecondsOfScriptDate(double date);
double scriptDateOfUnixSeconds(int64_t seconds);

// Every byte of text for which plain() is false written as %XX (capital
// hex digits), the others as they are: the one escaping under URLEncode,
// URLPathEncode, cookie values and Location headers, each with its own set
// of plain bytes.
std::string percentEncode(std::string_view text, bool (*plain)(unsigned char c));
// %XX and "+" decoded, as forms and query strings encode them.
std::string urlDecode(std::string_view text);
// name=value pairs split at "&" and decoded, in order.
std::vector<std::pair<std::string, std::string>> parseUrlEncoded(std::string_view text);

} // namespace host
