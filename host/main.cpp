/*
 * kanvo: the script host's command line.
 *   kanvo run PAGE [--out FILE] [--query 'a=1&b=two'] [--form 'c=3']
 *   kanvo run SCRIPT.vbs [--out FILE] [ARGUMENT ...] [-- ARGUMENT ...]
 *   kanvo serve ROOT [--listen ADDRESS:PORT] [--threads N] [--access-log FILE]
 *               [--error-log FILE] [--errors detailed|generic]
 *               [--idle-timeout SECONDS] [--max-connections N]
 *               [--error-page [STATUS=]PATH]...
 *   kanvo register | unregister
 *   kanvo --version
 * A page's output goes to standard output or FILE; an error is reported on
 * standard error as PAGE:LINE:COLUMN: error NUMBER: DESCRIPTION and the
 * program exits with 1. Usage errors exit with 2.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <string>

#include "host/object_factory.h"
#include "host/page_runner.h"
#include "server/page_server.h"

namespace {

const char kUsage[] =
    "usage: kanvo run PAGE [--out FILE] [--query 'a=1&b=two'] [--form 'c=3']\n"
    "       kanvo run SCRIPT.vbs [--out FILE] [ARGUMENT ...] [-- ARGUMENT ...]\n"
    "       kanvo serve ROOT [--listen ADDRESS:PORT] [--threads N] [--access-log FILE]\n"
    "                   [--error-log FILE] [--errors detailed|generic]\n"
    "                   [--idle-timeout SECONDS] [--max-connections N]\n"
    "                   [--error-page [STATUS=]PATH]...\n"
    "       kanvo register | unregister\n"
    "       kanvo --version\n";

const char kServeHelp[] =
    "usage: kanvo serve ROOT [OPTIONS]\n"
    "Serves the folder ROOT over HTTP: .asp pages run per request, other files as they are.\n"
    "  --listen ADDRESS:PORT     where to listen (127.0.0.1:8080; port 0: any free port)\n"
    "  --threads N               page workers (one per core)\n"
    "  --access-log FILE         the combined log, appended (none)\n"
    "  --error-log FILE          pages' errors, appended (standard error)\n"
    "  --errors detailed|generic whether a 500 shows the error's line (detailed on loopback)\n"
    "  --idle-timeout SECONDS    idle time before a connection is closed (30)\n"
    "  --max-connections N       connections at once (1024)\n"
    "  --error-page [STATUS=]PATH\n"
    "                            the site's own page for STATUS 500 (the default), 404 or 403:\n"
    "                            a virtual path under ROOT (/errors/500.asp); an .asp page runs\n"
    "                            with the status kept, and for 500 Server.GetLastError describes\n"
    "                            the page's error; any other file is sent; repeat for each status\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The component library beside the program, loaded for its exports.
void* openComponent(std::string& error)
{
    std::string path = host::componentBesideProgram().string();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = std::string("cannot load ") + path + ": " + dlerror();
    return library;
}

int registration(bool add)
{
    std::string error;
    void* library = openComponent(error);
    if (!library) {
        std::fprintf(stderr, "kanvo: %s\n", error.c_str());
        return 1;
    }
    const char* entry = add ? "DllRegisterServer" : "DllUnregisterServer";
    auto function = reinterpret_cast<int32_t (*)()>(dlsym(library, entry));
    if (!function) {
        std::fprintf(stderr, "kanvo: the component has no %s\n", entry);
        return 1;
    }
    int32_t hr = function();
    if (hr < 0) {
        std::fprintf(stderr, "kanvo: %s failed: 0x%08X\n", entry, unsigned(hr));
        return 1;
    }
    std::printf("%s Kanvo.ctlKanvo (%s)\n", add ? "registered" : "unregistered", host::componentBesideProgram().c_str());
    return 0;
}

int version()
{
    std::printf("kanvo script host %s\n", KANVO_PROJECT_VERSION);
    std::string error;
    void* library = openComponent(error);
    auto item = library ? reinterpret_cast<const char* (*)(const char*)>(dlsym(library, "KanvoVersionString")) : nullptr;
    if (!item) {
        std::printf("component: not found (%s)\n", error.empty() ? "no version block" : error.c_str());
        return 0;
    }
    static const char* const kKeys[] = {"FixedFileVersion", "FixedProductVersion", "FileVersion", "ProductVersion",
                                        "InternalName", "OriginalFilename", "ProductName", "FileDescription",
                                        "CompanyName", "LegalCopyright", "OLESelfRegister"};
    for (const char* key : kKeys)
        if (const char* value = item(key)) std::printf("%s: %s\n", key, value);
    return 0;
}

int run(int argc, char** argv)
{
    host::PageRun page;
    std::string outPath;
    // A script file takes the words after its name as its arguments
    // (WScript.Arguments); after "--" every word is the script's.
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnd) {
            page.arguments.push_back(arg);
        } else if ((arg == "--out" || arg == "--query" || arg == "--form") && i + 1 < argc) {
            (arg == "--out" ? outPath : arg == "--query" ? page.query : page.form) = argv[++i];
        } else if (arg == "--" && !page.pagePath.empty()) {
            optionsEnd = true;
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else if (page.pagePath.empty()) {
            page.pagePath = arg;
        } else {
            page.arguments.push_back(arg);
        }
    }
    if (page.pagePath.empty() || (!page.arguments.empty() && host::isServerPage(page.pagePath))) return usage();
    std::error_code ec;
    page.hostPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    page.writeError = [](std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    };
    FILE* out = stdout;
    if (!outPath.empty()) {
        out = std::fopen(outPath.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "kanvo: cannot write %s: %s\n", outPath.c_str(), std::strerror(errno));
            return 2;
        }
    }
    bool writeFailed = false;
    page.write = [out, &writeFailed](std::string_view bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) writeFailed = true;
    };
    host::ObjectFactory factory(host::componentBesideProgram());
    page.createObject = [&factory](const std::u16string& progId) { return factory.create(progId); };
    host::PageResult result = host::runPage(page);
    if (std::fflush(out) != 0) writeFailed = true;
    if (out != stdout && std::fclose(out) != 0) writeFailed = true;
    if (writeFailed) {
        std::fprintf(stderr, "kanvo: cannot write %s\n", outPath.empty() ? "the output" : outPath.c_str());
        if (result.exitCode == 0) result.exitCode = 2;
    }
    if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
    return result.exitCode;
}

// Serves until SIGTERM or SIGINT, then stops gracefully.
int serve(int argc, char** argv)
{
    server::ServeOptions options;
    std::string errors;
    // A value the option does not take: which option, and what it takes.
    auto bad = [](const char* message) {
        std::fprintf(stderr, "kanvo: %s\n", message);
        return 2;
    };
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--listen" && hasValue) {
            std::string listen = argv[++i];
            size_t colon = listen.rfind(':');
            const char* listenTakes = "--listen takes ADDRESS:PORT (127.0.0.1:8080, [::1]:8080; port 0 to 65535)";
            if (colon == std::string::npos) return bad(listenTakes);
            options.address = listen.substr(0, colon);
            if (options.address.size() > 1 && options.address.front() == '[' && options.address.back() == ']')
                options.address = options.address.substr(1, options.address.size() - 2);
            // The one name every machine has for itself.
            if (options.address == "localhost") options.address = "127.0.0.1";
            char* end = nullptr;
            long port = std::strtol(listen.c_str() + colon + 1, &end, 10);
            if (*end || port < 0 || port > 65535 || colon + 1 == listen.size()) return bad(listenTakes);
            options.port = uint16_t(port);
        } else if (arg == "--threads" && hasValue) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 1024) return bad("--threads takes a number from 1 to 1024");
            options.threads = unsigned(n);
        } else if ((arg == "--idle-timeout" || arg == "--max-connections") && hasValue) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 1000000)
                return bad(arg == "--idle-timeout" ? "--idle-timeout takes seconds from 1 to 1000000"
                                                   : "--max-connections takes a number from 1 to 1000000");
            (arg == "--idle-timeout" ? options.limits.idleSeconds : options.limits.connections) = unsigned(n);
        } else if (arg == "--access-log" && hasValue) {
            options.accessLog = argv[++i];
        } else if (arg == "--error-log" && hasValue) {
            options.errorLog = argv[++i];
        } else if (arg == "--errors" && hasValue) {
            errors = argv[++i];
            if (errors != "detailed" && errors != "generic") return bad("--errors takes detailed or generic");
        } else if (arg == "--error-page" && hasValue) {
            std::string value = argv[++i];
            int status = 500;
            size_t equals = value.find('=');
            if (equals != std::string::npos && value.front() != '/') {
                std::string code = value.substr(0, equals);
                status = code == "403" ? 403 : code == "404" ? 404 : code == "500" ? 500 : 0;
                value = value.substr(equals + 1);
            }
            if (!status || value.empty() || value.front() != '/') {
                std::fprintf(stderr, "kanvo: --error-page takes [403=|404=|500=]/VIRTUAL/PATH\n");
                return 2;
            }
            options.errorPages[status] = value;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kServeHelp, stdout);
            return 0;
        } else if (arg.rfind("--", 0) == 0 || !options.root.empty()) {
            return usage();
        } else {
            options.root = arg;
        }
    }
    if (options.root.empty()) return usage();
    std::error_code ec;
    if (!std::filesystem::is_directory(options.root, ec)) {
        std::fprintf(stderr, "kanvo: %s is not a folder\n", options.root.c_str());
        return 2;
    }
    options.detailedErrors = errors.empty() ? server::isLoopback(options.address) : errors == "detailed";
    host::ObjectFactory factory(host::componentBesideProgram());
    options.createObject = [&factory](const std::u16string& progId) { return factory.create(progId); };

    // The signals are taken by sigwait here, never by a worker thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    try {
        server::PageServer pages(options);
        pages.start();
        std::fprintf(stderr, "kanvo: serving %s on http://%s:%u/ (%s errors)\n", options.root.c_str(),
                     options.address.find(':') != std::string::npos ? ("[" + options.address + "]").c_str()
                                                                    : options.address.c_str(),
                     unsigned(pages.port()), options.detailedErrors ? "detailed" : "generic");
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        std::fprintf(stderr, "kanvo: stopping (%s)\n", signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        pages.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kanvo: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "run") return run(argc, argv);
    if (command == "serve") return serve(argc, argv);
    if (command == "register" && argc == 2) return registration(true);
    if (command == "unregister" && argc == 2) return registration(false);
    if (command == "--version" && argc == 2) return version();
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return usage();
}
