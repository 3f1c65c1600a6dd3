/*
 * `kanvo serve ROOT`: the site's pages and files over HTTP. Each page
 * request runs on one of a fixed set of page workers, with its own
 * interpreter, its Request and Response, the visitor's Session and the
 * site's Application; a watchdog stops a page that runs past
 * Server.ScriptTimeout. global.asa's Application_OnStart runs at the start,
 * Session_OnStart when a session begins, Session_OnEnd when it times out or
 * is abandoned, Application_OnEnd at the stop. A change of global.asa
 * restarts the application: the old one ends (its sessions, then
 * Application_OnEnd) once the requests that run in it are done, and the next
 * request starts the new one.
 *
 * Errors of pages always go to the error log as
 * "PAGE:LINE:COLUMN: error NUMBER: DESCRIPTION"; the visitor sees that line
 * too only with detailed errors, or the site's own error page instead, where
 * Server.GetLastError describes the error.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/page_runner.h"
#include "host/session_state.h"
#include "server/http_server.h"
#include "server/site.h"

namespace host {
struct PageContext;
}

namespace server {

struct ServeOptions {
    std::filesystem::path root;
    std::string address = "127.0.0.1";
    uint16_t port = 8080;       // 0: any free port (see PageServer::port)
    unsigned threads = 0;       // page workers; 0: one per core
    std::string accessLog;      // file for the combined log; empty: none
    std::string errorLog;       // file; empty: standard error
    bool detailedErrors = true; // the error's line in the 500 page
    HttpLimits limits;
    int scriptTimeout = 90;     // seconds, Server.ScriptTimeout's start
    int stopSeconds = 10;       // how long a stop waits for requests in flight
    // The site's own pages for 403, 404 and 500, by status: virtual paths
    // under root ("/errors/500.asp"), an .asp page run or a file sent.
    std::map<int, std::string> errorPages;
    std::function<std::shared_ptr<host::ScriptObject>(const std::u16string& progId)> createObject;
};

class PageServer : public Handler {
public:
    explicit PageServer(ServeOptions options);
    ~PageServer() override;

    // Listens and starts the workers; throws std::runtime_error.
    void start();
    // Stops taking connections, lets requests in flight finish (up to
    // stopSeconds, then stops their pages), ends sessions and the application.
    void stop();
    uint16_t port() const { return http_.port(); }

    void handle(const std::shared_ptr<Exchange>& exchange) override;
    void finished(const Exchange& exchange) override;

private:
    struct Job {
        std::shared_ptr<Exchange> exchange;
        Resolved page;
        // An error page run for a refusal: its status and the query it sees
        // ("404;http://host:port/missing.asp?q"), as the classic servers give it.
        int status = 0;
        std::string query;
    };
    struct Running {
        host::PageContext* page;
        std::chrono::steady_clock::time_point started;
    };
    struct FileStamp {
        std::string path;
        int64_t modified = 0;
        uint64_t size = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // One life of the site's application: from its start to the next change
    // of global.asa (or the stop), with its own Application values, sessions
    // and global.asa events.
    struct Application {
        explicit Application(PageServer& server);
        bool present = false; // whether there was a global.asa
        FileStamp stamp;      // and its file, as it was read
        // The events' programs (global.asa's script and the call), by name.
        std::map<std::string, std::shared_ptr<const host::ParsedPage>> events;
        host::ApplicationState state;
        host::SessionStore sessions;
        std::atomic<int> users{0};          // requests running in it
        std::atomic<bool> retired{false};   // global.asa changed: ends when unused
        std::atomic<bool> ended{false};
        bool has(const char* event) const { return events.count(event) != 0; }
    };
    using ApplicationPtr = std::shared_ptr<Application>;

    void work();
    void watch();
    void runPage(Job& job);
    // Runs a global.asa event procedure with the given session (may be null).
    void runEvent(Application& app, const char* procedure, const std::shared_ptr<host::SessionState>& session);
    void logError(const std::string& line);
    // The page parsed, from the cache while its file is unchanged; null with
    // the syntax error (or the read error) in result.
    std::shared_ptr<const host::ParsedPage> program(const Resolved& page, host::PageResult& result);
    // The application a request runs in (counted as a user of it), started
    // when global.asa has changed or was not yet read; null with the report
    // in error when global.asa cannot be read or compiled.
    ApplicationPtr enter(std::string& error);
    void leave(const ApplicationPtr& app);
    // Reads and compiles global.asa into app; false with the report in error.
    bool loadGlobalAsa(Application& app, std::string& error);
    // Session_OnEnd of its sessions, then Application_OnEnd; once.
    void end(Application& app);
    std::function<void(host::PageContext*)> watcher();
    // The site's error page for a status, resolved now (it may have changed
    // since the start); Target::NotFound when there is none.
    Resolved errorPageFor(int status) const;
    // Answers with a static error page's file, keeping the status.
    void sendErrorFile(Exchange& ex, int status, const Resolved& file) const;
    // A refusal (403, 404): the site's page for it when it has one.
    void refuse(const std::shared_ptr<Exchange>& ex, int status);
    void enqueue(Job job);

    ServeOptions options_;
    Site site_;
    HttpServer http_;
    // The running application; loading one (global.asa, Application_OnStart)
    // holds startMutex_, so that no request runs before its start is done.
    std::mutex startMutex_;
    std::mutex applicationMutex_;
    ApplicationPtr application_;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;

    std::mutex runningMutex_;
    std::vector<Running> running_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    std::thread watchdog_;

    // Parsed pages by file, each with the file's identity and time when it
    // was read: at most kMaxCachedPages, emptied whole when full (a site has
    // far fewer pages; a parsed page is a few times its source's size).
    struct CachedPage {
        std::vector<FileStamp> files; // the page and what it includes, as they were
        std::shared_ptr<const host::ParsedPage> page;
    };
    static constexpr size_t kMaxCachedPages = 4096;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, CachedPage> cache_;

    std::atomic<int> inFlight_{0};
    std::mutex logMutex_;
    FILE* accessLog_ = nullptr;
    FILE* errorLog_ = nullptr;
    bool started_ = false;
};

// Whether an address is a loopback one (127.0.0.0/8, ::1): detailed errors
// are the default there.
bool isLoopback(const std::string& address);

} // namespace server
