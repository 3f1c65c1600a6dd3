// The page server: requests to pages and files, workers, sessions, logs.
#include "server/page_server.h"

#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <regex>
#include <stdexcept>

#include "host/server_objects.h"

namespace server {
namespace fs = std::filesystem;
namespace {

const char kSessionCookie[] = "ASPSESSIONID";
const Headers kHtml = {{"Content-Type", "text/html; charset=utf-8"}};

std::string htmlEscape(const std::string& text) { return host::toUtf8(host::htmlEncode(host::fromUtf8(text))); }

// The session cookie's value in a Cookie header, or "".
std::string sessionCookieOf(const Exchange& ex)
{
    // Field names are compared without regard to case. A request may carry more than one Cookie
    // field; the first pair in order with the right name and a value wins, and a bare name without
    // "=" is passed over.
    for (const auto& [name, field] : ex.headers) {
        if (strcasecmp(name.c_str(), "Cookie") != 0) continue;
        for (const host::CookiePair& pair : host::cookiePairs(field))
            if (pair.hasValue && pair.name == kSessionCookie) return pair.value;
    }
    return {};
}

// What global.asa holds between <script ... runat="server"> and </script>.
std::string serverScriptOf(const std::string& text)
{
    std::string out;
    // The attribute may stand anywhere in the tag, in either case, with or without quotes. A
    // script tag without it does not match, so its content is left out.
    std::regex open("<script\\b[^>]*\\brunat\\s*=\\s*[\"']?server[\"']?[^>]*>", std::regex::icase);
    std::regex close("</script\\s*>", std::regex::icase);
    auto begin = text.cbegin();
    std::smatch m;
    while (std::regex_search(begin, text.cend(), m, open)) {
        auto bodyStart = m[0].second;
        std::smatch c;
        // A block that is not closed is dropped, and the search ends with what was gathered so
        // far.
        if (!std::regex_search(bodyStart, text.cend(), c, close)) break;
        // Lines are kept, so that an error's line number is the file's.
        out += std::string(std::count(begin, bodyStart, '\n'), '\n');
        out += std::string(bodyStart, c[0].first);
        begin = c[0].second;
    }
    return out;
}

// Takes a file's identity for later comparison; on failure the three outputs keep the values they
// had. Size and inode catch what the time alone can miss, such as another file moved into place
// with the same modification time.
bool stampOf(const std::string& path, int64_t& modified, uint64_t& size, uint64_t& inode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Seconds and nanoseconds become one number, so two writes within the same second still differ
    // where the file system keeps such fine times.
    modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = uint64_t(st.st_size);
    inode = uint64_t(st.st_ino);
    return true;
}

// Local time with its offset from UTC, for both logs. localtime_r fills the caller's own struct,
// since several threads can log at the same time.
std::string accessTime()
{
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char text[64];
    strftime(text, sizeof text, "%d/%b/%Y:%H:%M:%S %z", &tm);
    return text;
}

// Makes one quoted log field; null and empty text both become "-". Quotes and backslashes get a
// backslash before them and control bytes are written in hex, so a tab becomes \x09 and a line
// feed cannot split the entry. Bytes from 0x80 up pass unchanged.
std::string quoted(const std::string* text)
{
    if (!text || text->empty()) return "\"-\"";
    std::string out = "\"";
    // The bytes are read as unsigned: where char is signed, those from 0x80 up would be negative
    // and be taken for control characters by the test below 0x20.
    for (unsigned char c : *text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

bool isLoopback(const std::string& address)
{
    // rfind with position 0 tests the start of the text only, so it works as a prefix check.
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// The callback looks into events when a session ends, not now, so it finds what loadGlobalAsa has
// filled in since. It keeps pointers to this object and the server, so both must outlive the
// session store's use of it.
PageServer::Application::Application(PageServer& server)
    : sessions([this, &server](const std::shared_ptr<host::SessionState>& session) {
          if (has("Session_OnEnd")) server.runEvent(*this, "Session_OnEnd", session);
      })
{
}

// http_ is built before the constructor's body runs, so the zero that means one thread per core
// has to be resolved here for the polling threads and again in the body for the workers. max
// guards against hardware_concurrency returning 0, which it may when the count is unknown.
PageServer::PageServer(ServeOptions options)
    : options_(std::move(options)),
      site_(options_.root),
      http_(HttpOptions{options_.address, options_.port,
                        options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency()),
                        options_.limits},
            *this)
{
    if (options_.threads == 0) options_.threads = std::max(1u, std::thread::hardware_concurrency());
}

// Harmless after an explicit stop or a start that threw, since stop returns at once unless
// started_ is set.
PageServer::~PageServer() { stop(); }

// Compiles the script once alone to check its syntax, then once more for each event it defines,
// with a call to that event added at the end. A site without the file succeeds with no events, so
// has() is false for each of them.
bool PageServer::loadGlobalAsa(Application& app, std::string& error)
{
    FileStamp& stamp = app.stamp;
    stamp.path = (site_.root() / "global.asa").string();
    // Stamped before reading, so that a change while it is read shows next time.
    app.present = stampOf(stamp.path, stamp.modified, stamp.size, stamp.inode);
    if (!app.present) return true;
    std::string text;
    if (!host::readPage(stamp.path, text, error)) return false;
    std::string script = serverScriptOf(text);
    host::PageResult result;
    std::string root = site_.root().string();
    auto parse = [&](const std::string& source) {
        return std::make_shared<const host::ParsedPage>(
            host::parsePage(source, false, stamp.path, "/global.asa", root, result));
    };
    if (!parse(script)->program) {
        error = result.error;
        return false;
    }
    for (const char* name : {"Application_OnStart", "Application_OnEnd", "Session_OnStart", "Session_OnEnd"}) {
        if (!std::regex_search(script, std::regex(std::string("\\bsub\\s+") + name + "\\b", std::regex::icase)))
            continue;
        // For Session_OnStart the program is the whole script followed by a line
        // "Session_OnStart". The call comes last, so the line numbers of the script before it do
        // not move.
        auto event = parse(script + "\n" + name + "\n");
        if (!event->program) {
            error = result.error;
            return false;
        }
        app.events[name] = event;
    }
    return true;
}

// Returns the current application with the caller already counted in users, so each non-null
// result needs one leave. The quick path takes applicationMutex_ alone; a start or restart also
// holds startMutex_, and the check is made again under it so that waiting requests share one new
// application.
PageServer::ApplicationPtr PageServer::enter(std::string& error)
{
    FileStamp now{(site_.root() / "global.asa").string()};
    bool present = stampOf(now.path, now.modified, now.size, now.inode);
    // Current means that the file is there or missing as before and, when there, has the same
    // stamp. A file that appears or disappears therefore restarts the application too.
    auto current = [&](const ApplicationPtr& app) {
        return app && app->present == present && (!present || app->stamp == now);
    };
    {
        std::lock_guard lock(applicationMutex_);
        if (current(application_)) {
            // Counted under the same lock that takes application_ away on a restart: either this
            // request is counted before the old application is retired, or it does not get it at
            // all.
            ++application_->users;
            return application_;
        }
    }
    std::lock_guard start(startMutex_);
    ApplicationPtr old;
    {
        std::lock_guard lock(applicationMutex_);
        // Another request may have started it meanwhile.
        if (current(application_)) {
            ++application_->users;
            return application_;
        }
        // From here application_ is null until a start succeeds, so after a failed compile the
        // next request comes down this path again.
        old = std::move(application_);
    }
    if (old) {
        // It ends now, or when the last request running in it is done.
        old->retired = true;
        if (old->users == 0) end(*old);
    }
    auto fresh = std::make_shared<Application>(*this);
    if (!loadGlobalAsa(*fresh, error)) {
        // Nothing runs until global.asa compiles; the next request tries again.
        logError(error);
        return nullptr;
    }
    if (fresh->has("Application_OnStart")) runEvent(*fresh, "Application_OnStart", nullptr);
    // The caller's use is counted before the application is published, so it cannot be seen there
    // with no users while this request is about to run in it.
    ++fresh->users;
    std::lock_guard lock(applicationMutex_);
    application_ = fresh;
    return fresh;
}

// The last user out of a retired application ends it, so the end events then run on that request's
// thread. For a current application the count may fall to 0 and rise again freely.
void PageServer::leave(const ApplicationPtr& app)
{
    if (!app) return;
    if (--app->users == 0 && app->retired) end(*app);
}

// The exchange lets the first caller through and turns any later one away. Sessions end first,
// while the Application's values are still there for Session_OnEnd and Application_OnEnd; the
// values are cleared last.
void PageServer::end(Application& app)
{
    if (app.ended.exchange(true)) return;
    app.sessions.endAll();
    if (app.has("Application_OnEnd")) runEvent(app, "Application_OnEnd", nullptr);
    app.state.contents.removeAll();
}

void PageServer::start()
{
    if (!options_.accessLog.empty()) {
        accessLog_ = std::fopen(options_.accessLog.c_str(), "a");
        if (!accessLog_) throw std::runtime_error("cannot open " + options_.accessLog + ": " + std::strerror(errno));
    }
    if (!options_.errorLog.empty()) {
        errorLog_ = std::fopen(options_.errorLog.c_str(), "a");
        if (!errorLog_) throw std::runtime_error("cannot open " + options_.errorLog + ": " + std::strerror(errno));
    }
    // Checked before anything listens, so a wrong path stops the start instead of showing up at
    // the first error. The path must begin with "/" and lead to a page or a file; a redirect or a
    // missing target is refused.
    for (const auto& [status, path] : options_.errorPages) {
        Resolved page = site_.resolve(path);
        if (path.empty() || path.front() != '/' || (page.target != Target::Page && page.target != Target::File))
            throw std::runtime_error("the error page " + path + " for " + std::to_string(status) +
                                     " is no page or file under " + site_.root().string());
    }
    // The application starts now; when global.asa does not compile, at
    // the first request that finds it mended.
    std::string error;
    // The start is a user of the application for a moment only. Giving it back leaves users at 0,
    // but the application is not retired, so it stays. After a failure enter has already logged
    // the report, and leave accepts null.
    leave(enter(error));
    // Listening first, so that the port is known before any worker reads
    // it; requests that come before the workers wait in the queue.
    http_.start();
    // Set after http_.start, which may throw; stop does its work only from this point on.
    started_ = true;
    for (unsigned i = 0; i < options_.threads; ++i) workers_.emplace_back([this] { work(); });
    watchdog_ = std::thread([this] { watch(); });
}

// The order matters: new connections stop, requests get their time, the workers finish the queue,
// then the watchdog ends. It outlives the workers so that it can still stop a page that runs too
// long meanwhile. The HTTP side stops after the workers, which answer through it, and the logs are
// closed after everything that writes to them.
void PageServer::stop()
{
    if (!started_) return;
    started_ = false;
    http_.quiesce();
    // Requests in flight finish, up to the bound; then their pages are stopped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.stopSeconds);
    while (inFlight_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        // A page is listed only while it runs and is taken off under this mutex, so the pointers
        // are good as long as the lock is held.
        std::lock_guard lock(runningMutex_);
        for (Running& r : running_) r.page->cancel = true;
    }
    {
        std::lock_guard lock(queueMutex_);
        // Changed under queueMutex_, so a worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    queueReady_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    {
        std::lock_guard lock(runningMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    http_.stop();
    ApplicationPtr app;
    {
        std::lock_guard lock(applicationMutex_);
        // Taken out under the lock and ended outside it, because the end events run script and may
        // take long.
        app = std::move(application_);
    }
    if (app) end(*app);
    if (accessLog_) std::fclose(accessLog_);
    if (errorLog_) std::fclose(errorLog_);
    accessLog_ = errorLog_ = nullptr;
}

// The log mutex keeps lines from different threads whole, and the flush puts each one out at once.
// Without an error log the line goes to standard error.
void PageServer::logError(const std::string& line)
{
    std::lock_guard lock(logMutex_);
    FILE* out = errorLog_ ? errorLog_ : stderr;
    std::fprintf(out, "[%s] %s\n", accessTime().c_str(), line.c_str());
    std::fflush(out);
}

void PageServer::finished(const Exchange& ex)
{
    if (accessLog_) {
        // The body's bytes; a HEAD, like a 304, sent none.
        uint64_t bytes = ex.method == "HEAD" ? 0 : ex.bytesSent();
        // The line is put together before the lock is taken, so that only the write is serialized.
        // The cast binds the joined request line to a reference so that its address can be passed;
        // that temporary lives until the end of the full expression. A count of 0 is logged as
        // "-".
        std::string line = (ex.remoteAddr.empty() ? "-" : ex.remoteAddr) + " - - [" + accessTime() + "] " +
                           quoted(&(const std::string&)(ex.method + " " + ex.target + " " + ex.version)) + " " +
                           std::to_string(ex.status()) + " " +
                           (bytes ? std::to_string(bytes) : std::string("-")) + " " +
                           quoted(ex.header("Referer")) + " " + quoted(ex.header("User-Agent")) + "\n";
        std::lock_guard lock(logMutex_);
        std::fputs(line.c_str(), accessLog_);
        std::fflush(accessLog_);
    }
}

// Answers refusals, redirects and files at once and hands pages to the workers. A refusal with a
// site page of its own is queued too, through refuse. The body's bound is tested before the path
// is looked at.
void PageServer::handle(const std::shared_ptr<Exchange>& ex)
{
    if (ex->bodyTooLarge) {
        ex->respond(413, {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}}, errorPage(413));
        return;
    }
    Resolved target = site_.resolve(ex->path);
    bool read = ex->method == "GET" || ex->method == "HEAD";
    switch (target.target) {
    case Target::BadRequest: ex->respond(400, kHtml, errorPage(400)); return;
    case Target::Forbidden: refuse(ex, 403); return;
    case Target::NotFound: refuse(ex, 404); return;
    case Target::Redirect: {
        // The query goes along: a new location "/docs/" with the query "x=1" is sent as
        // "/docs/?x=1".
        std::string location = target.location + (ex->query.empty() ? "" : "?" + ex->query);
        Headers headers = kHtml;
        headers.emplace_back("Location", location);
        ex->respond(301, headers, errorPage(301));
        return;
    }
    case Target::File:
        if (!read) {
            // A 405 answer must name the methods that are allowed, so it gets its own copy of the
            // headers with Allow added.
            Headers headers = kHtml;
            headers.emplace_back("Allow", "GET, HEAD");
            ex->respond(405, headers, errorPage(405));
            return;
        }
        site_.serveFile(*ex, target);
        return;
    case Target::Page:
        if (!read && ex->method != "POST") {
            Headers headers = kHtml;
            headers.emplace_back("Allow", "GET, HEAD, POST");
            ex->respond(405, headers, errorPage(405));
            return;
        }
        break;
    }
    // Only the Page case breaks out of the switch. Status 0 marks an ordinary page, as opposed to
    // an error page run for a refusal.
    enqueue(Job{ex, std::move(target), 0, {}});
}

// Takes one job at a time until the server stops. A worker leaves only when the queue is empty, so
// jobs queued before the stop are still run.
void PageServer::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // An exception that left the thread's function would end the whole process; here it costs
        // one request, and the worker goes on.
        try {
            runPage(job);
        } catch (const std::exception& e) {
            logError(job.page.urlPath + ": " + e.what());
            job.exchange->respond(500, kHtml, errorPage(500));
        }
        // Matches the increment in enqueue, after a failure as well; stop waits for this count to
        // reach 0.
        --inFlight_;
    }
}

void PageServer::watch()
{
    auto lastSweep = std::chrono::steady_clock::now();
    std::unique_lock lock(runningMutex_);
    while (!watchStop_) {
        // The wait gives up the mutex, so pages can enter and leave the list meanwhile. It wakes
        // ten times a second, so a page is marked roughly a tenth of a second after its limit at
        // the latest while this thread is free.
        watchWake_.wait_for(lock, std::chrono::milliseconds(100));
        auto now = std::chrono::steady_clock::now();
        // The limit is read anew on each pass, so a change to it during the run counts. cancel is
        // a request the page has to notice; nothing is stopped here by force.
        for (Running& r : running_)
            if (now - r.started > std::chrono::seconds(r.page->scriptTimeout.load())) r.page->cancel = true;
        if (now - lastSweep > std::chrono::seconds(5)) {
            lastSweep = now;
            // The sweep can end sessions, and Session_OnEnd goes through watcher, which takes
            // runningMutex_; holding it here would deadlock. The pointer copy keeps the
            // application alive during the sweep.
            lock.unlock();
            ApplicationPtr app;
            {
                std::lock_guard current(applicationMutex_);
                app = application_;
            }
            if (app) app->sessions.sweep();
            lock.lock();
        }
    }
}

// An event that global.asa does not define is no error. A failure while it runs is logged and goes
// no further, so the request that set it off carries on.
void PageServer::runEvent(Application& app, const char* procedure,
                          const std::shared_ptr<host::SessionState>& session)
{
    auto event = app.events.find(procedure);
    if (event == app.events.end()) return;
    host::PageRun run;
    run.siteRoot = site_.root().string();
    run.createObject = options_.createObject;
    run.application = &app.state;
    run.scriptTimeout = options_.scriptTimeout;
    run.watch = watcher();
    if (session) run.session = [session](host::PageResponse&) { return session; };
    host::PageResult result = host::runProgram(*event->second, "/global.asa", site_.root().string(), run);
    if (result.exitCode != 0) logError(result.error);
}

// Gives one run its own callback: called with the page it lists it for the watchdog, called with
// null it takes it off again. Copies of the function share the remembered pointer, and since each
// run has its own, an event run inside a page's request removes just its own entry.
std::function<void(host::PageContext*)> PageServer::watcher()
{
    auto current = std::make_shared<host::PageContext*>(nullptr);
    return [this, current](host::PageContext* page) {
        std::lock_guard lock(runningMutex_);
        if (page) {
            *current = page;
            running_.push_back({page, std::chrono::steady_clock::now()});
        } else {
            running_.erase(std::remove_if(running_.begin(), running_.end(),
                                          [&](const Running& r) { return r.page == *current; }),
                           running_.end());
        }
    };
}

Resolved PageServer::errorPageFor(int status) const
{
    auto it = options_.errorPages.find(status);
    if (it == options_.errorPages.end()) return {};
    Resolved page = site_.resolve(it->second);
    if (page.target != Target::Page && page.target != Target::File) return {};
    return page;
}

// The size is read from the opened file, not by its path, so it belongs to the very file being
// sent. The descriptor is closed here on failure; otherwise respondFile takes it over. When the
// file cannot be used, the built-in page goes out with the same status.
void PageServer::sendErrorFile(Exchange& ex, int status, const Resolved& file) const
{
    int fd = ::open(file.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        ex.respond(status, kHtml, errorPage(status));
        return;
    }
    std::string type = contentTypeOf(file.file);
    ex.respondFile(status, {{"Content-Type", type}}, fd, 0, uint64_t(st.st_size));
}

void PageServer::refuse(const std::shared_ptr<Exchange>& ex, int status)
{
    Resolved page = errorPageFor(status);
    if (page.target == Target::File) return sendErrorFile(*ex, status, page);
    if (page.target != Target::Page) return ex->respond(status, kHtml, errorPage(status));
    const std::string* host = ex->header("Host");
    std::string query = std::to_string(status) + ";http://" +
                        (host && !host->empty() ? *host : options_.address + ":" + std::to_string(port())) +
                        ex->target;
    enqueue(Job{ex, std::move(page), status, std::move(query)});
}

void PageServer::enqueue(Job job)
{
    {
        // stop sets stopping_ under the same lock, so no job can slip in after the workers have
        // found the queue empty and left. The count goes up before the job can be taken, so a
        // worker cannot lower it first.
        std::lock_guard lock(queueMutex_);
        if (stopping_) {
            job.exchange->respond(503, kHtml, errorPage(503));
            return;
        }
        ++inFlight_;
        queue_.push_back(std::move(job));
    }
    queueReady_.notify_one();
}

// A cached page counts only while its own file and each file it includes still have their stamps,
// so an edited include brings a new parse. A page that fails to parse is not kept and is parsed
// again at the next request.
std::shared_ptr<const host::ParsedPage> PageServer::program(const Resolved& page, host::PageResult& result)
{
    std::string path = page.file.string();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(path);
        if (it != cache_.end()) {
            bool same = true;
            for (const FileStamp& f : it->second.files) {
                FileStamp now{f.path};
                same = same && stampOf(f.path, now.modified, now.size, now.inode) && now == f;
            }
            if (same) return it->second.page;
        }
    }
    // Stamped before reading, so that a change while it is read shows next time.
    FileStamp first{path};
    std::string text, error;
    if (!stampOf(path, first.modified, first.size, first.inode) || !host::readPage(path, text, error)) {
        result.exitCode = 2;
        result.error = page.urlPath + ": cannot read the page";
        return nullptr;
    }
    auto parsed = std::make_shared<const host::ParsedPage>(
        host::parsePage(text, true, path, page.urlPath, site_.root().string(), result));
    if (!parsed->program) return nullptr;
    CachedPage entry{{}, parsed};
    for (const std::string& file : parsed->files) {
        FileStamp stamp{file};
        if (file == path) stamp = first;
        else if (!stampOf(file, stamp.modified, stamp.size, stamp.inode)) return parsed; // not kept
        entry.files.push_back(stamp);
    }
    std::lock_guard lock(cacheMutex_);
    // Runs in progress hold their parsed pages by shared pointer, so emptying the cache does not
    // disturb them.
    if (cache_.size() >= kMaxCachedPages) cache_.clear();
    cache_[path] = std::move(entry);
    return parsed;
}

// Enters the application, copies the exchange into a page request, runs the page and deals with
// its failure. The lambdas share the request, the session and begun, so a 500 page run after a
// failure continues the same request and knows whether a head has gone out.
void PageServer::runPage(Job& job)
{
    Exchange& ex = *job.exchange;
    std::string startError;
    ApplicationPtr app = enter(startError);
    if (!app) {
        std::string detail = options_.detailedErrors ? htmlEscape(startError) : std::string();
        ex.respond(500, kHtml, errorPage(500, detail));
        return;
    }
    // Gives the application back on each way out, exceptions included. Being declared before the
    // session and its lock, it is destroyed after them, so the lock is free before leave can end
    // the application.
    struct Leave {
        PageServer& server;
        const ApplicationPtr& app;
        ~Leave() { server.leave(app); }
    } leaving{*this, app};

    host::PageRequest request;
    request.method = ex.method;
    request.query = job.status ? job.query : ex.query;
    request.body = std::move(ex.body);
    if (ex.formFields) request.formFields = *ex.formFields;
    request.scriptName = job.page.urlPath;
    request.pathTranslated = job.page.file.string();
    request.remoteAddr = ex.remoteAddr;
    request.remotePort = ex.remotePort;
    request.serverName = ex.localAddr.empty() ? options_.address : ex.localAddr;
    request.serverPort = std::to_string(port());
    request.serverProtocol = ex.version;
    request.headers = ex.headers;

    // Cookies that go out with the answer whatever page gives it: the
    // session's, when the session was made before the page (or by a page
    // that failed before its answer went out).
    std::vector<host::ResponseCookie> carried;
    std::shared_ptr<host::SessionState> session;
    std::unique_lock<std::mutex> turn;
    // Finds or makes the session when it is first asked for and then keeps it for the whole
    // request. An unknown or missing id gets a new session, whose cookie can be added only while
    // the head has not gone out. Holding the session's turn until the request is over makes pages
    // of one session run one after another.
    auto sessionOf = [&](host::PageResponse& response) -> std::shared_ptr<host::SessionState> {
        if (session) return session;
        std::string id = sessionCookieOf(ex);
        std::shared_ptr<host::SessionState> found = id.empty() ? nullptr : app->sessions.find(id);
        if (!found) {
            found = app->sessions.create();
            host::ResponseCookie cookie;
            cookie.name = kSessionCookie;
            cookie.value = found->id;
            cookie.httpOnly = true;
            if (!response.headersSent) response.cookies.push_back(cookie);
            if (app->has("Session_OnStart")) runEvent(*app, "Session_OnStart", found);
        }
        turn = std::unique_lock<std::mutex>(found->turn);
        session = found;
        return session;
    };
    // With a Session_OnStart the session must exist before any page code, so it is made against a
    // stand-alone response whose cookie is carried over. Otherwise it waits until the page asks
    // for it.
    if (app->has("Session_OnStart")) {
        host::PageResponse early;
        sessionOf(early);
        carried = early.cookies;
    }

    bool begun = false;
    // An answer that is complete at the first call goes out whole through respond; otherwise the
    // first call begins a stream and the last one ends it. Carried cookies are added at the first
    // call only, since the head is sent once.
    auto send = [&](const host::PageResponse& response, std::string_view body, bool last) {
        host::PageResponse withCookies;
        const host::PageResponse* out = &response;
        if (!begun && !carried.empty()) {
            withCookies = response;
            withCookies.cookies.insert(withCookies.cookies.begin(), carried.begin(), carried.end());
            out = &withCookies;
        }
        if (!begun && last) {
            ex.respond(out->status, out->allHeaders(), std::string(body));
            begun = true;
            return;
        }
        if (!begun) {
            ex.begin(out->status, out->allHeaders());
            begun = true;
        }
        ex.write(body);
        if (last) ex.end();
    };
    auto run = [&](const Resolved& page, int status, const host::PageErrorInfo* lastError) {
        host::PageRun run;
        run.pagePath = page.file.string();
        run.pageName = page.urlPath;
        run.siteRoot = site_.root().string();
        run.request = &request;
        run.createObject = options_.createObject;
        run.application = &app->state;
        run.scriptTimeout = options_.scriptTimeout;
        run.session = sessionOf;
        run.send = send;
        run.watch = watcher();
        if (status) {
            run.status = status;
            run.statusText = reasonPhrase(status);
        }
        run.lastError = lastError;
        host::PageResult result;
        // When the page cannot be read or parsed, result already holds the report and is returned
        // as it is, so callers handle it like an error at run time.
        std::shared_ptr<const host::ParsedPage> parsed = program(page, result);
        if (parsed) result = host::runProgram(*parsed, run.pageName, page.file.parent_path().string(), run);
        return result;
    };

    host::PageResult result = run(job.page, job.status, nullptr);
    if (result.exitCode != 0) {
        logError(result.error);
        std::string detail = options_.detailedErrors ? htmlEscape(result.error) : std::string();
        // The site's error page, unless this is one already: what the page
        // had buffered is dropped, the error page runs in the same request.
        Resolved errorPage500 = job.status || begun ? Resolved{} : errorPageFor(500);
        if (errorPage500.target == Target::File) {
            sendErrorFile(ex, 500, errorPage500);
        } else if (errorPage500.target == Target::Page) {
            // Of the cookies the failed page had set, only the session's is kept; without it the
            // visitor would lose the session just made. The second run finds session already set,
            // so it does not lock the turn twice.
            host::PageErrorInfo info = host::errorInfoOf(result, site_.root().string());
            for (const host::ResponseCookie& cookie : result.response.cookies)
                if (cookie.name == kSessionCookie) carried.push_back(cookie);
            host::PageResult shown = run(errorPage500, 500, &info);
            if (shown.exitCode != 0) {
                logError(shown.error);
                if (!begun) {
                    ex.respond(500, kHtml, errorPage(500, detail));
                } else {
                    ex.write(shown.output);
                    ex.end();
                }
            }
        } else if (!begun) {
            ex.respond(500, kHtml, errorPage(500, detail));
        } else {
            // The page had sent part of its answer: the rest of it, then the error.
            ex.write(result.output);
            if (!detail.empty()) ex.write("\n<pre>" + detail + "</pre>\n");
            ex.end();
        }
    }
    // The turn is held until the answer has been handed over, error page included; only then can
    // the visitor's next page in this session go on.
    if (session) {
        app->sessions.touch(session);
        turn.unlock();
    }
}

} // namespace server
