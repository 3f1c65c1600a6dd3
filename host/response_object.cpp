// Response: the output, the status and headers, cookies, buffering.
#include <strings.h>

#include <cctype>

#include "host/builtins/date_text.h"
#include "host/date_serial.h"
#include "host/script_array.h"
#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

// A header field's name or value may hold no line break: a page cannot add
// a header of its own choosing through one.
void checkHeaderText(const std::string& text, bool name)
{
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n' || c == 0 || (name && (c <= ' ' || c == ':' || c >= 0x7F)))
            pageObjectError(name ? "Response object: invalid header name '" + text + "'"
                                 : "Response object: a header value may not hold a line break");
    }
}

// A Location as browsers and proxies take it: spaces, controls and the bytes
// of non-ASCII characters (UTF-8) escaped, everything else (escapes the page
// made itself, the query's "?" and "&") left as written.
std::string locationEncode(const std::string& url)
{
    return percentEncode(url, [](unsigned char c) { return c > ' ' && c < 0x7F; });
}

// A date property's value: a date, a number, or text as CDate reads it
// ("July 31, 2031", "1/2/2030 10:30"), the way legacy pages write them.
double dateOf(const Value& v)
{
    if (!v.isString()) return v.toDouble();
    double serial = 0;
    if (builtins::parseDateText(v.stringRaw(), serial) || parseNumber(v.stringRaw(), serial)) return serial;
    throw scriptError(kErrTypeMismatch);
}

class CookieObject : public ScriptObject {
public:
    CookieObject(PageContext& services, size_t index) : services_(services), index_(index) {}
    std::u16string typeName() const override { return u"IWriteCookie"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        ResponseCookie& c = services_.response->cookies[index_];
        if (kind != InvokeKind::Put) {
            if (member == u"haskeys") return Value::boolean(!c.keys.empty());
            // Write-only, as the classic object is; reading gives Empty.
            if (member.empty() || member == u"item" || member == u"expires" || member == u"domain" ||
                member == u"path" || member == u"secure" || member == u"httponly")
                return Value();
            noMember(name);
        }
        checkHeadersOpen(services_);
        const Value v = plainValue(args.back().value);
        if (member.empty() || member == u"item") {
            if (args.size() == 1) {
                c.value = toUtf8(v.toString());
                c.keys.clear();
                return Value();
            }
            expectArgs(args, 2, name);
            std::string key = toUtf8(plainValue(args[0].value).toString());
            c.value.clear();
            for (auto& [k, old] : c.keys) {
                if (k == key) {
                    old = toUtf8(v.toString());
                    return Value();
                }
            }
            c.keys.emplace_back(key, toUtf8(v.toString()));
            return Value();
        }
        expectArgs(args, 1, name);
        if (member == u"expires") {
            c.expires = dateOf(v);
        } else if (member == u"domain") {
            c.domain = toUtf8(v.toString());
            checkHeaderText(c.domain, false);
        } else if (member == u"path") {
            c.path = toUtf8(v.toString());
            checkHeaderText(c.path, false);
        } else if (member == u"secure") {
            c.secure = v.toBool();
        } else if (member == u"httponly") {
            c.httpOnly = v.toBool();
        } else {
            noMember(name);
        }
        return Value();
    }

    static void checkHeadersOpen(PageContext& services)
    {
        if (services.response->headersSent)
            pageObjectError("Response object: the HTTP headers are already written to the client browser; "
                            "header changes must come before the page's content is sent");
    }

private:

    PageContext& services_;
    size_t index_;
};

class CookiesObject : public ScriptObject {
public:
    explicit CookiesObject(PageContext& services) : services_(services) {}
    std::u16string typeName() const override { return u"IRequestDictionary"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        auto& cookies = services_.response->cookies;
        if (member == u"count" && kind != InvokeKind::Put) return Value::longValue(int32_t(cookies.size()));
        if (member == u"key" && kind != InvokeKind::Put) {
            expectArgs(args, 1, name);
            int32_t i = plainValue(args[0].value).toLong();
            if (i < 1 || size_t(i) > cookies.size()) throw scriptError(9);
            return Value::string(fromUtf8(cookies[size_t(i) - 1].name));
        }
        if (!member.empty() && member != u"item") noMember(name);
        if (args.empty()) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
        std::shared_ptr<ScriptObject> cookie =
            std::make_shared<CookieObject>(services_, indexOf(toUtf8(plainValue(args[0].value).toString())));
        if (kind != InvokeKind::Put) {
            expectArgs(args, 1, name);
            return Value::object(cookie);
        }
        // Response.Cookies("name") = value, or Response.Cookies("name", "key") = value.
        std::vector<Argument> rest(args.begin() + 1, args.end());
        return cookie->invoke(u"", InvokeKind::Put, rest);
    }

    std::vector<Value> enumerate() override
    {
        std::vector<Value> out;
        for (const ResponseCookie& c : services_.response->cookies) out.push_back(Value::string(fromUtf8(c.name)));
        return out;
    }

private:
    size_t indexOf(const std::string& name)
    {
        auto& cookies = services_.response->cookies;
        for (size_t i = 0; i < cookies.size(); ++i)
            if (strcasecmp(cookies[i].name.c_str(), name.c_str()) == 0) return i;
        CookieObject::checkHeadersOpen(services_);
        checkHeaderText(name, true);
        ResponseCookie c;
        c.name = name;
        cookies.push_back(c);
        return cookies.size() - 1;
    }

    PageContext& services_;
};

class ResponseObject : public ScriptObject {
public:
    explicit ResponseObject(PageContext& services) : services_(services) {}
    std::u16string typeName() const override { return u"IResponse"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        PageResponse& r = *services_.response;
        if (kind == InvokeKind::Put) return put(member, name, args);
        if (member == u"write") {
            expectArgs(args, 1, name);
            Value v = plainValue(args[0].value);
            if (!v.isNull()) services_.write(v.toString());
            return Value();
        }
        if (member == u"binarywrite") {
            expectArgs(args, 1, name);
            services_.writeBytes(bytesOf(plainValue(args[0].value)));
            return Value();
        }
        if (member == u"addheader") {
            expectArgs(args, 2, name);
            CookieObject::checkHeadersOpen(services_);
            std::string field = toUtf8(plainValue(args[0].value).toString());
            std::string value = toUtf8(plainValue(args[1].value).toString());
            checkHeaderText(field, true);
            checkHeaderText(value, false);
            r.headers.emplace_back(field, value);
            return Value();
        }
        if (member == u"appendtolog") {
            expectArgs(args, 1, name);
            return Value();
        }
        if (member == u"redirect") {
            expectArgs(args, 1, name);
            CookieObject::checkHeadersOpen(services_);
            std::string location = toUtf8(plainValue(args[0].value).toString());
            checkHeaderText(location, false);
            location = locationEncode(location);
            services_.clear();
            r.status = 302;
            r.statusText = "Object moved";
            r.headers.emplace_back("Location", location);
            services_.write(u"<head><title>Object moved</title></head><body><h1>Object Moved</h1>"
                            u"This object may be found <a href=\"" +
                            htmlEncode(fromUtf8(location)) + u"\">here</a>.</body>\n");
            throw PageEnded{};
        }
        if (member == u"end") {
            expectArgs(args, 0, name);
            throw PageEnded{};
        }
        if (member == u"clear") {
            expectArgs(args, 0, name);
            if (!r.buffer) pageObjectError("Response object: Clear needs buffering on (Response.Buffer = True)");
            services_.clear();
            return Value();
        }
        if (member == u"flush") {
            expectArgs(args, 0, name);
            if (!r.buffer) pageObjectError("Response object: Flush needs buffering on (Response.Buffer = True)");
            services_.flush();
            return Value();
        }
        if (member == u"cookies") {
            auto cookies = std::make_shared<CookiesObject>(services_);
            if (args.empty()) return Value::object(cookies);
            return cookies->invoke(u"", kind, args);
        }
        if (member == u"isclientconnected") return Value::boolean(true);
        expectArgs(args, 0, name);
        if (member == u"contenttype") return Value::string(fromUtf8(r.contentType));
        if (member == u"charset") return Value::string(fromUtf8(r.charset));
        if (member == u"status")
            return Value::string(
                fromUtf8(std::to_string(r.status) + (r.statusText.empty() ? "" : " " + r.statusText)));
        if (member == u"buffer") return Value::boolean(r.buffer);
        if (member == u"cachecontrol") return Value::string(fromUtf8(r.cacheControl.empty() ? "private" : r.cacheControl));
        if (member == u"expiresabsolute") return r.expiresAbsolute ? Value::date(*r.expiresAbsolute) : Value();
        if (member == u"expires") {
            if (!r.expiresAbsolute) return Value();
            return Value::longValue(int32_t((*r.expiresAbsolute - serialNow()) * 24 * 60 + 0.5));
        }
        noMember(name);
    }

private:
    Value put(const std::u16string& member, const std::u16string& name, std::vector<Argument>& args)
    {
        PageResponse& r = *services_.response;
        if (member == u"cookies") {
            auto cookies = std::make_shared<CookiesObject>(services_);
            return cookies->invoke(u"", InvokeKind::Put, args);
        }
        expectArgs(args, 1, name);
        Value v = plainValue(args[0].value);
        if (member == u"buffer") {
            bool on = v.toBool();
            if (on != r.buffer && r.headersSent)
                pageObjectError("Response object: buffering cannot change after the output has been sent");
            if (!on) services_.flush();
            r.buffer = on;
            return Value();
        }
        CookieObject::checkHeadersOpen(services_);
        std::string text = v.type() == VarType::Date ? std::string() : toUtf8(v.toString());
        if (member == u"contenttype") {
            checkHeaderText(text, false);
            r.contentType = text;
        } else if (member == u"charset") {
            checkHeaderText(text, false);
            r.charset = text;
        } else if (member == u"cachecontrol") {
            checkHeaderText(text, false);
            r.cacheControl = text;
        } else if (member == u"status") {
            // "404 Not Found": three digits, then the reason.
            if (text.size() < 3 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
                !std::isdigit(static_cast<unsigned char>(text[1])) || !std::isdigit(static_cast<unsigned char>(text[2])) ||
                (text.size() > 3 && text[3] != ' ') || text[0] < '1' || text[0] > '5')
                pageObjectError("Response object: invalid status '" + text + "'");
            checkHeaderText(text, false);
            r.status = std::stoi(text.substr(0, 3));
            r.statusText = text.size() > 4 ? text.substr(4) : std::string();
        } else if (member == u"expires") {
            r.expiresAbsolute = serialNow() + v.toDouble() / (24.0 * 60.0);
        } else if (member == u"expiresabsolute") {
            r.expiresAbsolute = dateOf(v);
        } else {
            noMember(name);
        }
        return Value();
    }

    // What BinaryWrite takes: an array of bytes (what Request.BinaryRead
    // gives; any numbers 0 to 255), or a string, its bytes as they are (two
    // a character, or what ChrB and MidB made).
    static std::string bytesOf(const Value& v)
    {
        if (v.isEmpty()) return {};
        if (v.isArray()) {
            std::string bytes;
            bytes.reserve(v.arrayRaw().size());
            for (const Value& item : v.arrayRaw().elements()) bytes += char(item.toByte());
            return bytes;
        }
        if (!v.isString()) throw scriptError(kErrTypeMismatch);
        return stringBytes(v);
    }

    PageContext& services_;
};

} // namespace

std::shared_ptr<ScriptObject> makeResponseObject(PageContext& services)
{
    return std::make_shared<ResponseObject>(services);
}

} // namespace host
