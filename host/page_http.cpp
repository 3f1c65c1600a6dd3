// Requests and responses of a page: headers out, dates, URL decoding.
#include "host/page_http.h"

#include <cmath>
#include <ctime>
#include <strings.h>

#include "host/date_serial.h"

namespace host {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Cookie values are sent encoded the way URLEncode does it, so that ";",
// "," and spaces cannot end or split them.
std::string cookieEncode(std::string_view text)
{
    return percentEncode(text, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '~';
    });
}

} // namespace

std::vector<CookiePair> cookiePairs(const std::string& field)
{
    std::vector<CookiePair> pairs;
    size_t pos = 0;
    while (pos < field.size()) {
        size_t end = field.find(';', pos);
        if (end == std::string::npos) end = field.size();
        std::string pair = field.substr(pos, end - pos);
        pos = end + 1;
        size_t first = pair.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        pair.erase(0, first);
        size_t eq = pair.find('=');
        if (eq == std::string::npos) pairs.push_back({pair, {}, false});
        else pairs.push_back({pair.substr(0, eq), pair.substr(eq + 1), true});
    }
    return pairs;
}

const std::string* PageRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
    return nullptr;
}

std::string PageResponse::contentTypeHeader() const
{
    std::string charsetName = charset.empty() ? "utf-8" : charset;
    if (contentType.rfind("text/", 0) == 0 && contentType.find("charset") == std::string::npos)
        return contentType + "; charset=" + charsetName;
    return contentType;
}

std::vector<std::string> PageResponse::setCookieHeaders() const
{
    std::vector<std::string> out;
    for (const ResponseCookie& c : cookies) {
        std::string text = cookieEncode(c.name) + "=";
        if (c.keys.empty()) {
            text += cookieEncode(c.value);
        } else {
            for (size_t i = 0; i < c.keys.size(); ++i) {
                if (i) text += "&";
                text += cookieEncode(c.keys[i].first) + "=" + cookieEncode(c.keys[i].second);
            }
        }
        if (c.expires) text += "; expires=" + httpDate(unixSecondsOfScriptDate(*c.expires));
        if (!c.domain.empty()) text += "; domain=" + c.domain;
        if (!c.path.empty()) text += "; path=" + c.path;
        if (c.secure) text += "; secure";
        if (c.httpOnly) text += "; HttpOnly";
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> PageResponse::allHeaders() const
{
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back("Content-Type", contentTypeHeader());
    out.emplace_back("Cache-Control", cacheControl.empty() ? "private" : cacheControl);
    if (expiresAbsolute) out.emplace_back("Expires", httpDate(unixSecondsOfScriptDate(*expiresAbsolute)));
    for (std::string& cookie : setCookieHeaders()) out.emplace_back("Set-Cookie", std::move(cookie));
    for (const auto& header : headers) out.push_back(header);
    return out;
}

std::string httpDate(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[64];
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

int64_t unixSecondsOfScriptDate(double date)
{
    CivilTime c = civilFromSerial(date);
    struct tm tm {};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1;
    return int64_t(mktime(&tm));
}

double scriptDateOfUnixSeconds(int64_t seconds)
{
    time_t t = time_t(seconds);
    struct tm tm;
    localtime_r(&t, &tm);
    CivilTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    return serialFromCivil(c);
}

std::string percentEncode(std::string_view text, bool (*plain)(unsigned char c))
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (plain(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() &&
                   hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseUrlEncoded(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('&', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(pos, end - pos);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            out.emplace_back(urlDecode(pair.substr(0, eq)),
                             eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return out;
}

} // namespace host
