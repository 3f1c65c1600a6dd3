// Reading, parsing and running one page, and holding its output.
#include "host/page_runner.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/interpreter.h"
#include "host/page_source.h"
#include "host/parser.h"
#include "host/server_objects.h"
#include "host/wscript_object.h"
#include "platform/codepage/codepage.h"

namespace host {
namespace {

std::string report(const std::string& page, const ScriptError& e)
{
    return page + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": error " +
           std::to_string(e.number) + ": " + e.message();
}

// Text goes out in UTF-8 unless the page names an 8-bit charset.
std::string encode(std::u16string_view text, const std::string& charset)
{
    for (const char* eight : {"windows-1252", "iso-8859-1", "latin1", "us-ascii"})
        if (strcasecmp(charset.c_str(), eight) == 0) return codepage::toAnsi(text);
    return toUtf8(text);
}

// The page's output: text waits in pending (16-bit units) until it is
// encoded into body; body is passed on as Response.Buffer says.
class Output {
public:
    Output(const PageRun& run, PageResponse& response, PageResult& result)
        : run_(run), response_(response), result_(result)
    {
    }

    void write(std::u16string_view text)
    {
        pending_.append(text);
        if (pending_.size() >= 8192 || (!response_.buffer && run_.send)) pass(false);
    }
    void writeBytes(std::string_view bytes)
    {
        encodePending();
        body_.append(bytes);
        if (body_.size() >= 8192 || (!response_.buffer && run_.send)) pass(false);
    }
    void clear()
    {
        pending_.clear();
        body_.clear();
    }
    // Response.Flush: what is held goes out now, headers first.
    void flush()
    {
        encodePending();
        if (run_.send) {
            run_.send(response_, body_, false);
            response_.headersSent = true;
            body_.clear();
        } else {
            sinkOrKeep();
        }
    }
    // The end of a page that ran to its end (or to Response.End).
    void finish()
    {
        encodePending();
        if (run_.send) {
            run_.send(response_, body_, true);
            response_.headersSent = true;
            body_.clear();
        } else {
            sinkOrKeep();
        }
    }
    // After an error: the server decides what becomes of what was held, so
    // it is left in the result; `kanvo run` gets it as if the page had ended.
    void fail()
    {
        encodePending();
        if (run_.send) {
            result_.output = std::move(body_);
            body_.clear();
        } else {
            sinkOrKeep();
        }
    }

private:
    void encodePending()
    {
        if (pending_.empty()) return;
        body_ += encode(pending_, response_.charset);
        pending_.clear();
    }
    // Buffered output stays with the server's sink until the end or a
    // Flush; `kanvo run` has no headers to wait for and passes it on.
    void pass(bool)
    {
        encodePending();
        if (run_.send) {
            if (response_.buffer) return;
            run_.send(response_, body_, false);
            response_.headersSent = true;
            body_.clear();
        } else {
            sinkOrKeep();
        }
    }
    void sinkOrKeep()
    {
        if (run_.write) {
            if (!body_.empty()) run_.write(body_);
        } else {
            result_.output += body_;
        }
        body_.clear();
    }

    const PageRun& run_;
    PageResponse& response_;
    PageResult& result_;
    std::u16string pending_;
    std::string body_;
};

// WScript for a script file: its output is the page's, flushed before
// anything goes to the error stream so that the two keep their order.
std::shared_ptr<ScriptObject> makeScriptHost(const PageRun& run, PageContext& page, const std::string& folder,
                                            const std::string& pageName, PageResult& result)
{
    ScriptHostContext host;
    std::error_code ec;
    std::filesystem::path script = run.pagePath.empty() ? std::filesystem::path(folder) / pageName : std::filesystem::path(run.pagePath);
    host.scriptFullName = std::filesystem::absolute(script, ec).lexically_normal().string();
    host.arguments = run.arguments;
    host.hostFullName = run.hostPath;
    host.write = page.write;
    host.writeError = [&run, &page, &result](std::u16string_view text) {
        page.flush();
        if (run.writeError) run.writeError(toUtf8(text));
        else result.errorOutput += toUtf8(text);
    };
    host.createObject = page.createObject;
    host.cancel = &page.cancel;
    return makeWScriptObject(std::move(host));
}

} // namespace

bool isServerPage(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".asp";
}

bool readPage(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    if (!file || std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot read the page";
        return false;
    }
    text.clear();
    char chunk[65536];
    while (text.size() <= kMaxPageBytes && file.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, size_t(file.gcount()));
    if (text.size() > kMaxPageBytes) {
        error = path + ": the page is larger than " + std::to_string(kMaxPageBytes) + " bytes";
        return false;
    }
    return true;
}

static void reportError(PageResult& result, const std::string& pageName, const ScriptError& e,
                        PageResult::ErrorKind kind, std::string lineText = {})
{
    result.exitCode = 1;
    result.errorKind = kind;
    result.errorFile = pageName;
    result.errorLineText = std::move(lineText);
    result.errorSource = e.source;
    result.error = report(pageName, e);
    result.errorNumber = e.number;
    result.errorLine = e.line;
    result.errorColumn = e.column;
    result.errorText = e.message();
}

// An allocation that failed outside the script's own memory budget: the
// page fails with error 7, which has no place in the page.
static void reportOutOfMemory(PageResult& result, const std::string& pageName)
{
    result.exitCode = 1;
    result.errorNumber = kErrOutOfMemory;
    result.errorFile = pageName;
    result.errorText = "Out of memory";
    result.error = pageName + ": error 7: Out of memory";
}

ParsedPage parsePage(const std::string& source, bool serverPage, const std::string& pagePath,
                     const std::string& pageName, const std::string& siteRoot, PageResult& result)
{
    ParsedPage page;
    page.serverPage = serverPage;
    std::filesystem::path path(pagePath);
    std::shared_ptr<PageSource> prepared;
    try {
        // Includes, server script blocks and the page's language first.
        prepared = std::make_shared<PageSource>(source, serverPage, pageName, path,
                                                siteRoot.empty() ? path.parent_path() : std::filesystem::path(siteRoot));
        for (const std::filesystem::path& file : prepared->files()) page.files.push_back(file.string());
        page.program = std::make_shared<const Program>(parseProgram(prepared->text(), serverPage));
        page.source = prepared;
    } catch (const PageError& e) {
        page.program = nullptr;
        reportError(result, e.file, e, PageResult::ErrorKind::Preparation);
    } catch (ScriptError& e) {
        page.program = nullptr;
        std::string line;
        std::string file = prepared ? prepared->locate(e, &line) : pageName;
        reportError(result, file, e, PageResult::ErrorKind::Compilation, line);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(result, pageName);
    }
    return page;
}

PageResult runSource(const std::string& source, bool serverPage, const std::string& pageName,
                     const std::string& folder, const PageRun& run)
{
    PageResult parsed;
    std::string pagePath = run.pagePath.empty() ? (std::filesystem::path(folder) / pageName).string() : run.pagePath;
    ParsedPage page = parsePage(source, serverPage, pagePath, pageName, run.siteRoot, parsed);
    if (!page.program) return parsed;
    return runProgram(page, pageName, folder, run);
}

PageResult runProgram(const ParsedPage& parsed, const std::string& pageName, const std::string& folder,
                      const PageRun& run)
{
    PageResult result;
    PageRequest ownRequest;
    if (!run.request) {
        ownRequest.query = run.query;
        if (!run.form.empty()) {
            ownRequest.method = "POST";
            ownRequest.body = run.form;
            ownRequest.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                  {"Content-Length", std::to_string(run.form.size())}};
        }
        ownRequest.scriptName = "/" + std::filesystem::path(pageName).filename().string();
        ownRequest.pathTranslated = (std::filesystem::path(folder) / std::filesystem::path(pageName).filename()).string();
    }
    const PageRequest& request = run.request ? *run.request : ownRequest;

    Output output(run, result.response, result);
    PageContext page;
    page.pageFolder = folder;
    page.siteRoot = run.siteRoot.empty() ? std::filesystem::path(folder) : std::filesystem::path(run.siteRoot);
    page.scriptName = request.scriptName;
    page.request = &request;
    page.response = &result.response;
    page.write = [&](std::u16string_view text) { output.write(text); };
    page.writeBytes = [&](std::string_view bytes) { output.writeBytes(bytes); };
    page.clear = [&] { output.clear(); };
    page.flush = [&] { output.flush(); };
    page.createObject = [&run](const std::u16string& progId) -> std::shared_ptr<ScriptObject> {
        if (!run.createObject) throw scriptError(kErrCannotCreateObject, toUtf8(progId));
        return run.createObject(progId);
    };
    // Without a server the run has a session and an application of its own.
    ApplicationState ownApplication;
    std::shared_ptr<SessionState> ownSession;
    page.session = run.session;
    if (!page.session) {
        page.session = [&ownSession](PageResponse&) {
            if (!ownSession) {
                ownSession = std::make_shared<SessionState>();
                ownSession->number = 1;
            }
            return ownSession;
        };
    }
    page.application = run.application ? run.application : &ownApplication;
    page.scriptTimeout = run.scriptTimeout;
    if (run.lastError) page.lastError = *run.lastError;
    result.response.status = run.status;
    result.response.statusText = run.statusText;

    PageServices services;
    services.pageFolder = folder;
    services.query = request.query;
    services.write = page.write;
    services.createObject = page.createObject;
    services.cancel = &page.cancel;
    services.objects = {{u"server", makeServerObject(page)},
                        {u"response", makeResponseObject(page)},
                        {u"request", makeRequestObject(page)},
                        {u"session", makeSessionObject(page)},
                        {u"application", makeApplicationObject(page)}};
    if (!parsed.serverPage) {
        // WSH is the host's other name for it.
        std::shared_ptr<ScriptObject> host = makeScriptHost(run, page, folder, pageName, result);
        services.objects.emplace_back(u"wscript", host);
        services.objects.emplace_back(u"wsh", host);
    }
    if (run.watch) run.watch(&page);
    struct Unwatch {
        const PageRun& run;
        ~Unwatch()
        {
            if (run.watch) run.watch(nullptr);
        }
    } unwatch{run};
    try {
        try {
            Interpreter interpreter(*parsed.program, services);
            try {
                interpreter.run();
            } catch (const PageEnded& end) {
                // Response.End or WScript.Quit: the page is complete.
                result.exitCode = end.exitCode;
            }
        } catch (ScriptError& e) {
            output.fail();
            std::string line;
            std::string file = parsed.source ? parsed.source->locate(e, &line) : pageName;
            reportError(result, file, e, PageResult::ErrorKind::Runtime, line);
            return result;
        }
        output.finish();
    } catch (const std::bad_alloc&) {
        output.clear();
        reportOutOfMemory(result, pageName);
    }
    return result;
}

PageErrorInfo errorInfoOf(const PageResult& result, const std::string& siteRoot)
{
    PageErrorInfo info;
    if (result.exitCode == 0) return info;
    int32_t number = result.errorNumber;
    info.description = result.errorText;
    info.line = result.errorLine;
    info.column = result.errorColumn;
    info.source = result.errorLineText;
    info.file = result.errorFile;
    // An include outside the page's folder is named by its path: its URL path instead.
    std::filesystem::path root = std::filesystem::path(siteRoot).lexically_normal();
    std::filesystem::path file(info.file);
    if (!siteRoot.empty() && file.is_absolute()) {
        std::filesystem::path relative = file.lexically_normal().lexically_relative(root);
        if (!relative.empty() && *relative.begin() != "..") info.file = "/" + relative.generic_string();
    }
    using Kind = PageResult::ErrorKind;
    bool processor = number == kErrScriptTimeout ||
                     (result.errorKind == Kind::Preparation &&
                      (number == kErrIncludeNotFound || number == kErrUnknownLanguage ||
                       number == kErrDisallowedPath || number == kErrCyclicInclude));
    if (processor || result.exitCode == 2) {
        // The page processor's own errors: its ASP codes, E_FAIL.
        info.category = "Active Server Pages";
        info.number = int32_t(0x80004005u);
        if (result.exitCode == 2) {
            info.description = result.error;
            return info;
        }
        char code[16];
        std::snprintf(code, sizeof code, "ASP %04d", int(number));
        info.aspCode = code;
        if (number == kErrScriptTimeout)
            info.aspDescription = "The maximum amount of time for a script to execute was exceeded. You can change "
                                  "this limit by specifying a new value for the property Server.ScriptTimeout.";
        return info;
    }
    info.category = !result.errorSource.empty()        ? result.errorSource
                    : result.errorKind == Kind::Compilation ? "Microsoft VBScript compilation"
                                                            : "Microsoft VBScript runtime";
    // The dialect's numbers are the low word of its facility's HRESULTs;
    // an object's HRESULT (or vbObjectError + n) stays as it is.
    info.number = number > 0 && number <= 0xFFFF ? int32_t(0x800A0000u | uint32_t(number)) : number;
    return info;
}

PageResult runPage(const PageRun& run)
{
    std::string text, error;
    if (!readPage(run.pagePath, text, error)) {
        PageResult result;
        result.exitCode = 2;
        result.error = error;
        return result;
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(run.pagePath, ec).parent_path();
    return runSource(text, isServerPage(run.pagePath), run.pageName.empty() ? run.pagePath : run.pageName,
                     folder.string(), run);
}

} // namespace host
