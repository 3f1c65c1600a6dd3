// Server, Response and Request.
#include "host/server_objects.h"

#include "host/script_error.h"

namespace host {
namespace {

void expectArgs(const std::vector<Argument>& args, size_t count, const std::u16string& name)
{
    if (args.size() != count) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
}

[[noreturn]] void noMember(const std::u16string& name) { throw scriptError(kErrNoSuchMember, toUtf8(name)); }

class ServerObject : public ScriptObject {
public:
    explicit ServerObject(PageServices& services) : services_(services) {}
    std::u16string typeName() const override { return u"IServer"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        if (member == u"createobject") {
            expectArgs(args, 1, name);
            return Value::object(services_.createObject(args[0].value.toString()));
        }
        if (member == u"mappath") {
            expectArgs(args, 1, name);
            return Value::string(mapPath(services_.pageFolder, args[0].value.toString()));
        }
        noMember(name);
    }

private:
    PageServices& services_;
};

class ResponseObject : public ScriptObject {
public:
    explicit ResponseObject(PageServices& services) : services_(services) {}
    std::u16string typeName() const override { return u"IResponse"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        if (foldCase(name) != u"write" || kind == InvokeKind::Put) noMember(name);
        expectArgs(args, 1, name);
        const Value& v = args[0].value;
        if (!v.isNull()) services_.write(v.toString());
        return Value();
    }

private:
    PageServices& services_;
};

class RequestObject : public ScriptObject {
public:
    explicit RequestObject(PageServices& services) : services_(services) {}
    std::u16string typeName() const override { return u"IRequest"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        // Request("x") reads the query string as well.
        if ((member != u"querystring" && !member.empty()) || kind == InvokeKind::Put) noMember(name);
        if (args.empty()) return Value::string(fromUtf8(services_.query));
        expectArgs(args, 1, name);
        bool found = false;
        std::u16string value = queryValue(services_.query, args[0].value.toString(), found);
        return found ? Value::string(value) : Value();
    }

private:
    PageServices& services_;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string urlDecode(std::string_view text)
{
    std::string out;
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

} // namespace

std::u16string mapPath(const std::filesystem::path& pageFolder, const std::u16string& path)
{
    std::string text = toUtf8(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    while (!text.empty() && text.front() == '/') text.erase(0, 1);
    std::filesystem::path mapped = (pageFolder / text).lexically_normal();
    std::string result = mapped.string();
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return fromUtf8(result);
}

std::u16string queryValue(const std::string& query, const std::u16string& name, bool& found)
{
    found = false;
    std::u16string wanted = foldCase(name);
    std::u16string joined;
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        std::string_view pair(query.data() + pos, end - pos);
        size_t eq = pair.find('=');
        std::string key = urlDecode(pair.substr(0, eq));
        if (!pair.empty() && foldCase(fromUtf8(key)) == wanted) {
            std::string value = eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1));
            if (found) joined += u", ";
            joined += fromUtf8(value);
            found = true;
        }
        pos = end + 1;
    }
    return joined;
}

std::shared_ptr<ScriptObject> makeServerObject(PageServices& services) { return std::make_shared<ServerObject>(services); }
std::shared_ptr<ScriptObject> makeResponseObject(PageServices& services) { return std::make_shared<ResponseObject>(services); }
std::shared_ptr<ScriptObject> makeRequestObject(PageServices& services) { return std::make_shared<RequestObject>(services); }

} // namespace host
