// Server: objects, paths, encodings, the time limit and the last error; and
// the helpers every page object shares.
#include <algorithm>
#include <cctype>

#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

class ErrorInfoObject : public ScriptObject {
public:
    explicit ErrorInfoObject(PageErrorInfo info) : info_(std::move(info)) {}
    std::u16string typeName() const override { return u"IASPError"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        expectArgs(args, 0, name);
        if (member == u"aspcode") return Value::string(fromUtf8(info_.aspCode));
        if (member == u"number") return Value::longValue(info_.number);
        if (member == u"source") return Value::string(fromUtf8(info_.source));
        if (member == u"category") return Value::string(fromUtf8(info_.category));
        if (member == u"file") return Value::string(fromUtf8(info_.file));
        if (member == u"line") return Value::longValue(info_.line);
        if (member == u"column") return Value::longValue(info_.column);
        if (member == u"description") return Value::string(fromUtf8(info_.description));
        if (member == u"aspdescription") return Value::string(fromUtf8(info_.aspDescription));
        noMember(name);
    }

private:
    PageErrorInfo info_;
};

class ServerObject : public ScriptObject {
public:
    explicit ServerObject(PageContext& services) : services_(services) {}
    std::u16string typeName() const override { return u"IServer"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (member == u"scripttimeout") {
            if (kind == InvokeKind::Put) {
                expectArgs(args, 1, name);
                int32_t seconds = plainValue(args[0].value).toLong();
                if (seconds < 1) throw scriptError(kErrInvalidCall, toUtf8(name));
                services_.scriptTimeout = seconds;
                return Value();
            }
            expectArgs(args, 0, name);
            return Value::longValue(services_.scriptTimeout);
        }
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        if (member == u"getlasterror") {
            expectArgs(args, 0, name);
            return Value::object(std::make_shared<ErrorInfoObject>(services_.lastError));
        }
        expectArgs(args, 1, name);
        Value v = plainValue(args[0].value);
        if (member == u"createobject") return Value::object(services_.createObject(v.toString()));
        if (member == u"mappath") return Value::string(mapPath(services_, v.toString()));
        if (member == u"htmlencode") return Value::string(htmlEncode(v.isNull() ? u"" : v.toString()));
        if (member == u"urlencode") return Value::string(fromUtf8(urlEncode(toUtf8(v.toString()))));
        if (member == u"urlpathencode") return Value::string(fromUtf8(urlPathEncode(toUtf8(v.toString()))));
        noMember(name);
    }

private:
    PageContext& services_;
};

} // namespace

void expectArgs(const std::vector<Argument>& args, size_t count, const std::u16string& name)
{
    if (args.size() != count) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
}

void noMember(const std::u16string& name) { throw scriptError(kErrNoSuchMember, toUtf8(name)); }

void pageObjectError(const std::string& text) { throw ScriptError(kErrInvalidCall, text); }

Value plainValue(const Value& v)
{
    if (!v.isObject()) return v;
    if (!v.objectRaw()) throw scriptError(kErrObjectNotSet);
    std::vector<Argument> none;
    return v.objectRaw()->invoke(u"", InvokeKind::Get, none);
}

std::u16string mapPath(const PageContext& services, const std::u16string& path)
{
    std::string text = toUtf8(path);
    // A drive (c:\x, c:x) or a share (\\host\x) is a physical path, which
    // the method refuses rather than reading it as a name in the page's
    // folder.
    bool drive = text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
    bool share = text.rfind("\\\\", 0) == 0;
    if (drive || share)
        throw ScriptError(kErrInvalidCall, "Server.MapPath: '" + text +
                                               "' is a physical path; the method takes a virtual path");
    for (char& c : text)
        if (c == '\\') c = '/';
    namespace fs = std::filesystem;
    fs::path root = services.siteRoot.empty() ? services.pageFolder : services.siteRoot;
    root = root.lexically_normal();
    // Virtual paths start at the root, others at the page's own folder.
    fs::path base = !text.empty() && text.front() == '/' ? root : services.pageFolder;
    while (!text.empty() && text.front() == '/') text.erase(0, 1);
    fs::path mapped = (base / text).lexically_normal();
    std::string result = mapped.string();
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    std::string rootText = root.string();
    if (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
    bool inside = result == rootText || (result.rfind(rootText, 0) == 0 && result[rootText.size()] == '/') ||
                  rootText == "/";
    if (!inside) throw ScriptError(kErrInvalidCall, "Server.MapPath: the path '" + toUtf8(path) + "' leads out of the site");
    return fromUtf8(result);
}

std::u16string queryValue(const std::string& query, const std::u16string& name, bool& found)
{
    found = false;
    std::u16string wanted = foldCase(name);
    std::u16string joined;
    for (const auto& [key, value] : parseUrlEncoded(query)) {
        if (foldCase(fromUtf8(key)) != wanted) continue;
        if (found) joined += u", ";
        joined += fromUtf8(value);
        found = true;
    }
    return joined;
}

std::u16string htmlEncode(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string urlEncode(std::string_view utf8)
{
    // A space is "+", as forms encode it; percentEncode keeps it for that.
    std::string out = percentEncode(utf8, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ' ';
    });
    std::replace(out.begin(), out.end(), ' ', '+');
    return out;
}

std::string urlPathEncode(std::string_view utf8)
{
    // Only the path part is encoded; from "?" on the text stays as it is.
    size_t query = std::min(utf8.find('?'), utf8.size());
    return percentEncode(utf8.substr(0, query),
                         [](unsigned char c) {
                             return c > ' ' && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '%' && c != '#';
                         }) +
           std::string(utf8.substr(query));
}

std::shared_ptr<ScriptObject> makeServerObject(PageContext& page) { return std::make_shared<ServerObject>(page); }

} // namespace host
