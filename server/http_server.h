/*
 * The HTTP side, over libmicrohttpd: it listens, reads requests (HTTP/1.1,
 * keep-alive, its own limits on connections, header size and idle time),
 * collects each body up to a bound, and hands the request to a Handler as
 * an Exchange. The handler answers at once (a file, a refusal) or later
 * from another thread (a page): the connection waits, suspended, until the
 * answer's head comes, and a streamed body is passed on as it is written.
 * Nothing here knows about pages or files.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;
struct MHD_PostProcessor;

namespace server {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpLimits {
    unsigned connections = 1024;      // open connections at once; more wait in the kernel's queue
    unsigned idleSeconds = 30;        // a connection that sends nothing for this long is closed
    size_t headerBytes = 32 * 1024;   // request line and header fields together (413 beyond)
    size_t bodyBytes = 16 * 1024 * 1024; // a request body beyond this is answered 413
};

// One request and its answer. The request's fields are set before the
// handler sees it; the answer comes once, through respond...(), or through
// begin() then write() any number of times then end(), from any thread.
class Exchange {
public:
    std::string method, version;
    std::string target;  // the request target as sent: "/a/b.asp?x=1"
    std::string path;    // target up to "?", still percent-encoded
    std::string query;   // after "?", raw
    Headers headers;
    std::string body;
    // The fields of a multipart/form-data body, decoded (a file's field holds its content).
    std::optional<Headers> formFields;
    std::string remoteAddr, remotePort;
    std::string localAddr; // the server's side of the connection ("" when unknown)
    bool bodyTooLarge = false;

    const std::string* header(std::string_view name) const;

    void respond(int status, Headers headers, std::string body);
    // length bytes of fd from offset; the exchange owns fd from here on.
    void respondFile(int status, Headers headers, int fd, uint64_t offset, uint64_t length);
    // A streamed answer: the head now, the body in pieces, chunked.
    void begin(int status, Headers headers);
    void write(std::string_view bytes);
    void end();

    // For the access log, once the exchange is over.
    int status() const { return status_; }
    uint64_t bytesSent() const { return bytesSent_; }

private:
    friend struct ExchangeAccess;
    enum class Kind { None, Buffer, File, Stream };
    void wake(); // resumes the connection when it waits for us; needs mutex_

    std::mutex mutex_;
    MHD_Connection* connection_ = nullptr;
    bool suspended_ = false;  // the connection waits for the answer or for more body
    bool queued_ = false;     // the answer is with libmicrohttpd
    bool dispatched_ = false; // the handler has seen it
    bool headersRead_ = false;
    uint64_t bodyDropped_ = 0; // what came past the body's bound
    ::MHD_PostProcessor* form_ = nullptr;
    Kind kind_ = Kind::None;
    int status_ = 0;
    Headers answerHeaders_;
    std::string answerBody_;
    size_t answerOffset_ = 0;
    int fd_ = -1;
    uint64_t fileOffset_ = 0, fileLength_ = 0;
    bool streamEnded_ = false;
    uint64_t bytesSent_ = 0;
};

class Handler {
public:
    virtual ~Handler() = default;
    // The whole request is in; answer now or later (see Exchange).
    virtual void handle(const std::shared_ptr<Exchange>& exchange) = 0;
    // The exchange is over (answered and sent, or the client went away).
    virtual void finished(const Exchange&) {}
};

struct HttpOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 8080;
    unsigned threads = 1; // polling threads
    HttpLimits limits;
};

class HttpServer {
public:
    HttpServer(HttpOptions options, Handler& handler);
    ~HttpServer();
    // Throws std::runtime_error naming the address when it cannot listen.
    void start();
    // Stops accepting new connections; those open are served on.
    void quiesce();
    void stop();
    uint16_t port() const { return port_; }

private:
    HttpOptions options_;
    Handler& handler_;
    std::unique_ptr<struct ExchangeAccessContext> context_;
    MHD_Daemon* daemon_ = nullptr;
    int listenSocket_ = -1; // after quiesce()
    uint16_t port_ = 0;
};

} // namespace server
