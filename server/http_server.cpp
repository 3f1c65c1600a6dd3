// libmicrohttpd in, Exchanges out: limits, bodies, suspended answers, streams.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace server {
const std::string* Exchange::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
    return nullptr;
}

void Exchange::wake()
{
    if (suspended_ && connection_) {
        suspended_ = false;
        MHD_resume_connection(connection_);
    }
}

void Exchange::respond(int status, Headers headers, std::string body)
{
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::None) return;
    kind_ = Kind::Buffer;
    status_ = status;
    answerHeaders_ = std::move(headers);
    answerBody_ = std::move(body);
    wake();
}

void Exchange::respondFile(int status, Headers headers, int fd, uint64_t offset, uint64_t length)
{
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::None) {
        ::close(fd);
        return;
    }
    kind_ = Kind::File;
    status_ = status;
    answerHeaders_ = std::move(headers);
    fd_ = fd;
    fileOffset_ = offset;
    fileLength_ = length;
    wake();
}

void Exchange::begin(int status, Headers headers)
{
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::None) return;
    kind_ = Kind::Stream;
    status_ = status;
    answerHeaders_ = std::move(headers);
    wake();
}

void Exchange::write(std::string_view bytes)
{
    if (bytes.empty()) return;
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::Stream || streamEnded_) return;
    // What was read already goes first, so the buffer does not grow forever.
    if (answerOffset_ > 0 && answerOffset_ == answerBody_.size()) {
        answerBody_.clear();
        answerOffset_ = 0;
    }
    answerBody_.append(bytes);
    wake();
}

void Exchange::end()
{
    std::lock_guard lock(mutex_);
    if (kind_ != Kind::Stream) return;
    streamEnded_ = true;
    wake();
}

struct ExchangeAccessContext {
    Handler* handler;
    HttpLimits limits;
};

struct ExchangeAccess {
    using Context = ExchangeAccessContext;

    // The first thing libmicrohttpd knows of a request: its target, as sent.
    static void* begin(void*, const char* uri, MHD_Connection* connection)
    {
        auto* ex = new std::shared_ptr<Exchange>(std::make_shared<Exchange>());
        (*ex)->target = uri ? uri : "";
        (*ex)->connection_ = connection;
        return ex;
    }

    static MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
    {
        static_cast<Exchange*>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
        return MHD_YES;
    }

    static MHD_Result formField(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                                const char* data, uint64_t offset, size_t size)
    {
        Headers& fields = *static_cast<Exchange*>(cls)->formFields;
        if (offset == 0 || fields.empty() || fields.back().first != (key ? key : ""))
            fields.emplace_back(key ? key : "", std::string());
        fields.back().second.append(data ? data : "", data ? size : 0);
        return MHD_YES;
    }

    static ssize_t readStream(void* cls, uint64_t, char* buf, size_t max)
    {
        Exchange& ex = **static_cast<std::shared_ptr<Exchange>*>(cls);
        std::lock_guard lock(ex.mutex_);
        size_t available = ex.answerBody_.size() - ex.answerOffset_;
        if (available > 0) {
            size_t n = std::min(available, max);
            std::memcpy(buf, ex.answerBody_.data() + ex.answerOffset_, n);
            ex.answerOffset_ += n;
            ex.bytesSent_ += n;
            return ssize_t(n);
        }
        if (ex.streamEnded_) return MHD_CONTENT_READER_END_OF_STREAM;
        // Nothing yet: the connection waits until the page writes more.
        ex.suspended_ = true;
        MHD_suspend_connection(ex.connection_);
        return 0;
    }

    static void freeStream(void* cls) { delete static_cast<std::shared_ptr<Exchange>*>(cls); }

    // What the answer is, taken out of the exchange under its mutex, so that
    // the response is made and queued without it: libmicrohttpd holds a
    // response's own lock when it calls readStream, which takes the mutex.
    struct Answer {
        Exchange::Kind kind = Exchange::Kind::None;
        int status = 0;
        Headers headers;
        std::string body;
        int fd = -1;
        uint64_t offset = 0, length = 0;
    };

    static Answer takeAnswer(Exchange& ex)
    {
        Answer a;
        a.kind = ex.kind_;
        a.status = ex.status_;
        a.headers = std::move(ex.answerHeaders_);
        if (a.kind == Exchange::Kind::Buffer) {
            a.body = std::move(ex.answerBody_);
            ex.bytesSent_ = a.body.size();
        } else if (a.kind == Exchange::Kind::File) {
            a.fd = ex.fd_;
            ex.fd_ = -1;
            a.offset = ex.fileOffset_;
            a.length = ex.fileLength_;
            ex.bytesSent_ = a.length;
        }
        ex.queued_ = true;
        return a;
    }

    static MHD_Result queue(MHD_Connection* connection, const std::shared_ptr<Exchange>& ex, Answer a)
    {
        MHD_Response* r = nullptr;
        switch (a.kind) {
        case Exchange::Kind::Buffer:
            r = MHD_create_response_from_buffer(a.body.size(), a.body.data(), MHD_RESPMEM_MUST_COPY);
            break;
        case Exchange::Kind::File:
            r = MHD_create_response_from_fd_at_offset64(a.length, a.fd, a.offset);
            if (!r) ::close(a.fd); // otherwise the response closes it
            break;
        case Exchange::Kind::Stream:
            r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 32 * 1024, &readStream,
                                                  new std::shared_ptr<Exchange>(ex), &freeStream);
            break;
        case Exchange::Kind::None: break;
        }
        if (!r) return MHD_NO;
        for (const auto& [name, value] : a.headers) MHD_add_response_header(r, name.c_str(), value.c_str());
        MHD_Result result = MHD_queue_response(connection, unsigned(a.status), r);
        MHD_destroy_response(r);
        return result;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char* method,
                             const char* version, const char* upload, size_t* uploadSize, void** state)
    {
        Context& context = *static_cast<Context*>(cls);
        const std::shared_ptr<Exchange>& ex = *static_cast<std::shared_ptr<Exchange>*>(*state);
        if (!ex->headersRead_) {
            ex->headersRead_ = true;
            ex->method = method ? method : "";
            ex->version = version ? version : "";
            size_t q = ex->target.find('?');
            ex->path = ex->target.substr(0, q);
            if (q != std::string::npos) ex->query = ex->target.substr(q + 1);
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &collectHeader, ex.get());
            if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
                char text[INET6_ADDRSTRLEN] = "";
                const sockaddr* a = info->client_addr;
                if (a && a->sa_family == AF_INET) {
                    auto* in = reinterpret_cast<const sockaddr_in*>(a);
                    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
                    ex->remotePort = std::to_string(ntohs(in->sin_port));
                } else if (a && a->sa_family == AF_INET6) {
                    auto* in = reinterpret_cast<const sockaddr_in6*>(a);
                    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
                    ex->remotePort = std::to_string(ntohs(in->sin6_port));
                }
                ex->remoteAddr = text;
            }
            // The address the request came to: the one listened on, unless that is every address.
            if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
                sockaddr_storage local{};
                socklen_t length = sizeof local;
                char text[INET6_ADDRSTRLEN] = "";
                if (getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
                    if (local.ss_family == AF_INET)
                        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&local)->sin_addr, text, sizeof text);
                    else if (local.ss_family == AF_INET6)
                        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&local)->sin6_addr, text, sizeof text);
                }
                ex->localAddr = text;
            }
            if (const std::string* length = ex->header("Content-Length")) {
                char* end = nullptr;
                unsigned long long n = std::strtoull(length->c_str(), &end, 10);
                if (n > context.limits.bodyBytes) ex->bodyTooLarge = true;
            }
            const std::string* type = ex->header("Content-Type");
            if (!ex->bodyTooLarge && type && strncasecmp(type->c_str(), "multipart/form-data", 19) == 0) {
                ex->formFields.emplace();
                ex->form_ = MHD_create_post_processor(connection, 64 * 1024, &formField, ex.get());
            }
            if (!ex->bodyTooLarge) return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (!ex->bodyTooLarge && ex->body.size() + *uploadSize <= context.limits.bodyBytes) {
                ex->body.append(upload, *uploadSize);
                if (ex->form_ && MHD_post_process(ex->form_, upload, *uploadSize) != MHD_YES) {
                    MHD_destroy_post_processor(ex->form_);
                    ex->form_ = nullptr;
                }
            } else if (!ex->dispatched_) {
                // Past the bound in the middle of a body (a chunked one, whose
                // length was not announced): libmicrohttpd takes an answer only
                // once the request is in, so the rest is read and dropped and
                // the 413 goes out then. A client that sends as much again is cut off.
                if (!ex->bodyTooLarge) {
                    ex->bodyTooLarge = true;
                    std::string().swap(ex->body);
                    if (ex->form_) {
                        MHD_destroy_post_processor(ex->form_);
                        ex->form_ = nullptr;
                    }
                }
                ex->bodyDropped_ += *uploadSize;
                *uploadSize = 0;
                return ex->bodyDropped_ > context.limits.bodyBytes ? MHD_NO : MHD_YES;
            } else {
                ex->bodyTooLarge = true;
            }
            *uploadSize = 0;
            if (!ex->bodyTooLarge) return MHD_YES;
        }
        std::unique_lock lock(ex->mutex_);
        if (ex->queued_) return MHD_YES;
        if (!ex->dispatched_) {
            ex->dispatched_ = true;
            if (ex->form_) {
                MHD_destroy_post_processor(ex->form_);
                ex->form_ = nullptr;
            }
            // Waits for the answer; whatever thread gives it resumes the connection.
            ex->suspended_ = true;
            MHD_suspend_connection(connection);
            lock.unlock();
            context.handler->handle(ex);
            return MHD_YES;
        }
        if (ex->kind_ == Exchange::Kind::None) {
            // Resumed before an answer came (it cannot be, but never spin).
            ex->suspended_ = true;
            MHD_suspend_connection(connection);
            return MHD_YES;
        }
        Answer answer = takeAnswer(*ex);
        lock.unlock();
        return queue(connection, ex, std::move(answer));
    }

    static void completed(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode)
    {
        Context& context = *static_cast<Context*>(cls);
        auto* holder = static_cast<std::shared_ptr<Exchange>*>(*state);
        if (!holder) return;
        {
            std::lock_guard lock((*holder)->mutex_);
            (*holder)->connection_ = nullptr;
            if ((*holder)->form_) {
                MHD_destroy_post_processor((*holder)->form_);
                (*holder)->form_ = nullptr;
            }
            if ((*holder)->fd_ >= 0) {
                ::close((*holder)->fd_);
                (*holder)->fd_ = -1;
            }
        }
        context.handler->finished(**holder);
        delete holder;
        *state = nullptr;
    }
};

HttpServer::HttpServer(HttpOptions options, Handler& handler) : options_(std::move(options)), handler_(handler) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start()
{
    context_ = std::make_unique<ExchangeAccessContext>(ExchangeAccessContext{&handler_, options_.limits});
    sockaddr_storage address{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC | MHD_USE_ERROR_LOG;
    if (inet_pton(AF_INET, options_.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(options_.port);
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, options_.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(options_.port);
        size = sizeof *v6;
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("not an IP address: " + options_.address);
    }
    (void)size;
    unsigned threads = options_.threads < 1 ? 1 : options_.threads;
    daemon_ = MHD_start_daemon(
        flags, options_.port, nullptr, nullptr, &ExchangeAccess::access, context_.get(),
        MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, options_.limits.connections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.limits.idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.limits.headerBytes,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_URI_LOG_CALLBACK, &ExchangeAccess::begin, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &ExchangeAccess::completed, context_.get(),
        MHD_OPTION_END);
    if (!daemon_)
        throw std::runtime_error("cannot listen on " + options_.address + ":" + std::to_string(options_.port) +
                                 " (in use, or not an address of this machine)");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
}

void HttpServer::quiesce()
{
    // The listening socket comes back to us; it is closed once the daemon's
    // threads, which may still be looking at it, have stopped.
    if (daemon_ && listenSocket_ < 0) listenSocket_ = MHD_quiesce_daemon(daemon_);
}

void HttpServer::stop()
{
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    if (listenSocket_ >= 0) {
        ::close(listenSocket_);
        listenSocket_ = -1;
    }
}

} // namespace server
