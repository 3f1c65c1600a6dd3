// Reading, parsing and running one page.
#include "host/page_runner.h"

#include <filesystem>
#include <fstream>

#include "host/interpreter.h"
#include "host/parser.h"
#include "host/server_objects.h"

namespace host {
namespace {

std::string report(const std::string& page, const ScriptError& e)
{
    return page + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": error " +
           std::to_string(e.number) + ": " + e.message();
}

bool endsWithAsp(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".asp";
}

} // namespace

PageResult runSource(const std::string& source, bool serverPage, const std::string& pageName,
                     const std::string& folder, const PageRun& run)
{
    PageResult result;
    PageServices services;
    services.pageFolder = folder;
    services.query = run.query;
    // Output is passed on in pieces, so a page that writes much never holds it all.
    std::u16string pending;
    auto flush = [&]() {
        std::string bytes = toUtf8(pending);
        pending.clear();
        if (run.write) run.write(bytes);
        else result.output += bytes;
    };
    services.write = [&](std::u16string_view text) {
        pending.append(text);
        if (pending.size() >= 8192) flush();
    };
    services.createObject = [&run](const std::u16string& progId) -> std::shared_ptr<ScriptObject> {
        if (!run.createObject) throw scriptError(kErrCannotCreateObject, toUtf8(progId));
        return run.createObject(progId);
    };
    services.objects = {{u"server", makeServerObject(services)},
                        {u"response", makeResponseObject(services)},
                        {u"request", makeRequestObject(services)}};
    try {
        Program program = parseProgram(fromUtf8(source), serverPage);
        Interpreter interpreter(program, services);
        try {
            interpreter.run();
        } catch (const PageEnded&) {
            // Response.End: the page is complete.
        }
    } catch (const ScriptError& e) {
        flush();
        result.exitCode = 1;
        result.error = report(pageName, e);
        return result;
    } catch (const std::bad_alloc&) {
        pending.clear();
        result.exitCode = 1;
        result.error = pageName + ": error 7: Out of memory";
        return result;
    }
    flush();
    return result;
}

PageResult runPage(const PageRun& run)
{
    std::ifstream file(run.pagePath, std::ios::binary);
    std::error_code ec;
    if (!file || std::filesystem::is_directory(run.pagePath, ec)) {
        PageResult result;
        result.exitCode = 2;
        result.error = run.pagePath + ": cannot read the page";
        return result;
    }
    std::string text;
    char chunk[65536];
    while (text.size() <= kMaxPageBytes && file.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, size_t(file.gcount()));
    if (text.size() > kMaxPageBytes) {
        PageResult result;
        result.exitCode = 2;
        result.error = run.pagePath + ": the page is larger than " + std::to_string(kMaxPageBytes) + " bytes";
        return result;
    }
    std::filesystem::path folder = std::filesystem::absolute(run.pagePath, ec).parent_path();
    return runSource(text, endsWithAsp(run.pagePath), run.pagePath, folder.string(), run);
}

} // namespace host
