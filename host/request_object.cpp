// Request: the query string, the form, cookies, server variables and the body.
#include <algorithm>
#include <cctype>
#include <strings.h>

#include "host/collections.h"
#include "host/script_array.h"
#include "host/script_error.h"
#include "host/server_objects.h"

namespace host {
namespace {

std::u16string text(const std::string& utf8) { return fromUtf8(utf8); }

// Bytes as the script holds them: an array of Byte.
Value byteArray(const std::string& bytes)
{
    std::vector<Value> items;
    items.reserve(bytes.size());
    for (unsigned char c : bytes) items.push_back(Value::byteValue(c));
    return Value::arrayOf(std::move(items));
}

std::shared_ptr<NamedValues> pairsOf(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    auto values = std::make_shared<NamedValues>();
    for (const auto& [name, value] : pairs) values->add(text(name), text(value));
    return values;
}

// "a=1; b=2": cookie names and values as the browser sends them, decoded.
std::shared_ptr<NamedValues> cookiesOf(const PageRequest& request)
{
    auto values = std::make_shared<NamedValues>();
    for (const auto& [name, field] : request.headers) {
        if (name.size() != 6 || strncasecmp(name.c_str(), "cookie", 6) != 0) continue;
        for (const CookiePair& pair : cookiePairs(field)) {
            std::string key = urlDecode(pair.name);
            // Keyed values ("a=1&b=2") stay encoded so that their keys can be told apart.
            std::string value = pair.value;
            if (value.find('=') == std::string::npos) value = urlDecode(value);
            if (!values->find(text(key))) values->add(text(key), text(value));
        }
    }
    return values;
}

// HTTP_ACCEPT_LANGUAGE for Accept-Language.
std::string variableName(const std::string& header)
{
    std::string out = "HTTP_";
    for (char c : header) out += c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::shared_ptr<NamedValues> serverVariablesOf(const PageContext& services)
{
    const PageRequest& r = *services.request;
    auto values = std::make_shared<NamedValues>();
    auto add = [&](const char* name, const std::string& value) { values->add(text(name), text(value)); };
    std::string allHttp, allRaw;
    for (const auto& [name, value] : r.headers) {
        allHttp += variableName(name) + ":" + value + "\n";
        allRaw += name + ": " + value + "\r\n";
    }
    const std::string* length = r.header("Content-Length");
    add("ALL_HTTP", allHttp);
    add("ALL_RAW", allRaw);
    add("APPL_MD_PATH", "/LM/W3SVC/1/ROOT");
    add("APPL_PHYSICAL_PATH", services.siteRoot.string() + "/");
    add("AUTH_TYPE", "");
    add("AUTH_USER", "");
    add("CONTENT_LENGTH", length ? *length : (r.body.empty() ? "0" : std::to_string(r.body.size())));
    add("CONTENT_TYPE", r.contentType());
    add("GATEWAY_INTERFACE", "CGI/1.1");
    add("HTTPS", r.https ? "on" : "off");
    add("LOCAL_ADDR", r.serverName);
    add("LOGON_USER", "");
    add("PATH_INFO", r.scriptName + r.pathInfo);
    add("PATH_TRANSLATED", r.pathTranslated);
    add("QUERY_STRING", r.query);
    add("REMOTE_ADDR", r.remoteAddr);
    add("REMOTE_HOST", r.remoteAddr);
    add("REMOTE_PORT", r.remotePort);
    add("REMOTE_USER", "");
    add("REQUEST_METHOD", r.method);
    add("SCRIPT_NAME", r.scriptName);
    const std::string* host = r.header("Host");
    std::string serverName = r.serverName;
    if (host && !host->empty()) {
        serverName = *host;
        size_t colon = serverName.rfind(':');
        if (colon != std::string::npos && serverName.find(']', colon) == std::string::npos) serverName.resize(colon);
    }
    add("SERVER_NAME", serverName);
    add("SERVER_PORT", r.serverPort);
    add("SERVER_PORT_SECURE", r.https ? "1" : "0");
    add("SERVER_PROTOCOL", r.serverProtocol);
    add("SERVER_SOFTWARE", "Kanvo");
    add("URL", r.scriptName);
    for (const auto& [name, value] : r.headers)
        if (!values->find(text(variableName(name)))) add(variableName(name).c_str(), value);
    return values;
}

bool isUrlEncodedForm(const PageRequest& r)
{
    std::string type = r.contentType();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

class RequestObject : public ScriptObject {
public:
    explicit RequestObject(PageContext& services) : services_(services) {}
    std::u16string typeName() const override { return u"IRequest"; }
    Value invoke(const std::u16string& name, InvokeKind kind, std::vector<Argument>& args) override
    {
        std::u16string member = foldCase(name);
        if (kind == InvokeKind::Put) throw scriptError(kErrIllegalAssignment, toUtf8(name));
        const PageRequest& r = *services_.request;
        if (member == u"querystring") return collectionCall(queryString(), name, args);
        if (member == u"form") return collectionCall(form(), name, args);
        if (member == u"cookies") return collectionCall(cookies(), name, args);
        if (member == u"servervariables") return collectionCall(serverVariables(), name, args);
        if (member == u"clientcertificate") return collectionCall(clientCertificate(), name, args);
        if (member == u"totalbytes") {
            expectArgs(args, 0, name);
            return Value::longValue(int32_t(r.body.size()));
        }
        if (member == u"binaryread") return binaryRead(name, args);
        if (member.empty() || member == u"item") {
            // Request(name): the query string, the form, cookies, the client
            // certificate, then the server variables; the first that has it.
            if (args.empty()) throw scriptError(kErrWrongArgumentCount, toUtf8(name));
            expectArgs(args, 1, name);
            std::u16string wanted = plainValue(args[0].value).toString();
            using Source = std::shared_ptr<const NamedValues> (RequestObject::*)();
            const Source sources[] = {&RequestObject::queryValues, &RequestObject::formValues,
                                      &RequestObject::cookieValues, &RequestObject::serverValues};
            for (Source source : sources) {
                std::shared_ptr<const NamedValues> values = (this->*source)();
                if (const std::vector<std::u16string>* found = values->find(wanted))
                    return Value::object(makeStringList(*found, source == &RequestObject::cookieValues));
            }
            return Value();
        }
        noMember(name);
    }

private:
    Value collectionCall(const std::shared_ptr<ScriptObject>& collection, const std::u16string& name,
                         std::vector<Argument>& args)
    {
        if (args.empty()) return Value::object(collection);
        (void)name;
        return collection->invoke(u"", InvokeKind::Get, args);
    }

    std::shared_ptr<const NamedValues> queryValues()
    {
        if (!query_) query_ = pairsOf(parseUrlEncoded(services_.request->query));
        return query_;
    }
    std::shared_ptr<const NamedValues> formValues()
    {
        if (!form_) {
            const PageRequest& r = *services_.request;
            if (r.formFields) form_ = pairsOf(*r.formFields);
            else if (isUrlEncodedForm(r)) form_ = pairsOf(parseUrlEncoded(r.body));
            else form_ = std::make_shared<NamedValues>();
        }
        return form_;
    }
    std::shared_ptr<const NamedValues> cookieValues()
    {
        if (!cookies_) cookies_ = cookiesOf(*services_.request);
        return cookies_;
    }
    std::shared_ptr<const NamedValues> serverValues()
    {
        if (!variables_) variables_ = serverVariablesOf(services_);
        return variables_;
    }

    std::shared_ptr<ScriptObject> queryString()
    {
        return makeCollection(queryValues(), u"IRequestDictionary", false, text(services_.request->query));
    }
    std::shared_ptr<ScriptObject> form()
    {
        const PageRequest& r = *services_.request;
        return makeCollection(formValues(), u"IRequestDictionary", false, isUrlEncodedForm(r) ? text(r.body) : u"");
    }
    std::shared_ptr<ScriptObject> cookies() { return makeCollection(cookieValues(), u"IRequestDictionary", true); }
    std::shared_ptr<ScriptObject> serverVariables() { return makeCollection(serverValues(), u"IRequestDictionary"); }
    std::shared_ptr<ScriptObject> clientCertificate()
    {
        return makeCollection(std::make_shared<NamedValues>(), u"IRequestDictionary");
    }

    // BinaryRead(count): up to count bytes of the body not read yet, as an
    // array of bytes; count comes back as the number read.
    Value binaryRead(const std::u16string& name, std::vector<Argument>& args)
    {
        expectArgs(args, 1, name);
        const std::string& body = services_.request->body;
        int32_t wanted = plainValue(args[0].value).toLong();
        if (wanted < 0) throw scriptError(kErrInvalidCall, toUtf8(name));
        size_t count = std::min(size_t(wanted), body.size() - readOffset_);
        std::string bytes = body.substr(readOffset_, count);
        readOffset_ += count;
        if (args[0].variable) *args[0].variable = Value::longValue(int32_t(count));
        return byteArray(bytes);
    }

    PageContext& services_;
    std::shared_ptr<const NamedValues> query_, form_, cookies_, variables_;
    size_t readOffset_ = 0;
};

} // namespace

std::shared_ptr<ScriptObject> makeRequestObject(PageContext& services)
{
    return std::make_shared<RequestObject>(services);
}

} // namespace host
