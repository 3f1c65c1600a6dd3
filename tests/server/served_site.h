// A site folder served by build/bin/kanvo serve on a free loopback port, and
// a small HTTP client over libcurl to talk to it.
#pragma once

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_paths.h"

namespace served {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Reply {
    long status = 0;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string header(const std::string& lowerName) const
    {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    std::vector<std::string> all(const std::string& lowerName) const
    {
        std::vector<std::string> out;
        auto [a, b] = headers.equal_range(lowerName);
        for (auto it = a; it != b; ++it) out.push_back(it->second);
        return out;
    }
};

struct Request {
    std::string method = "GET";
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    bool hasBody = false;
    std::vector<std::pair<std::string, std::string>> multipart; // name, value
    bool pathAsIs = true;
    long timeoutSeconds = 20;
};

inline size_t collectBody(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

inline size_t collectHeader(char* data, size_t size, size_t count, void* out)
{
    std::string line(data, size * count);
    auto& headers = *static_cast<std::multimap<std::string, std::string>*>(out);
    if (line.rfind("HTTP/", 0) == 0) headers.clear(); // a new response (after 100 Continue)
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        headers.emplace(name, value);
    }
    return size * count;
}

// One exchange with a fresh connection; status 0 when the transfer failed.
inline Reply fetch(const std::string& url, const Request& request = {})
{
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (request.pathAsIs) curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_mime* mime = nullptr;
    if (!request.multipart.empty()) {
        mime = curl_mime_init(curl);
        for (const auto& [name, value] : request.multipart) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (request.hasBody || !request.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    }
    if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    if (mime) curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// build/bin/kanvo serve ROOT --listen 127.0.0.1:0 ARGS..., its port read
// from the line it prints when it listens; reached on 127.0.0.1.
class Server {
public:
    Server(const fs::path& root, std::vector<std::string> args = {}, const fs::path& stderrFile = {})
    {
        fs::path log = stderrFile.empty() ? root.parent_path() / (root.filename().string() + ".stderr") : stderrFile;
        log_ = log;
        std::vector<std::string> argv = {(testing_support::binaryDir() / "bin" / "kanvo").string(), "serve",
                                         root.string(), "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            FILE* err = std::fopen(log.c_str(), "w");
            if (err) dup2(fileno(err), 2);
            setenv("TZ", "UTC", 1); // dates in headers are checked as text
            std::vector<char*> raw;
            for (std::string& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string text = readFile(log);
            // "http://127.0.0.1:PORT/", or another address listened on ("0.0.0.0", "[::]").
            size_t at = text.find("http://");
            size_t slash = at == std::string::npos ? at : text.find('/', at + 7);
            size_t colon = slash == std::string::npos ? slash : text.rfind(':', slash);
            if (colon != std::string::npos && colon > at + 7) {
                port_ = std::stoi(text.substr(colon + 1));
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("kanvo serve ended: " + text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("kanvo serve did not start: " + readFile(log));
    }
    ~Server() { stop(); }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string errors() const { return readFile(log_); }

    // SIGTERM and wait; the exit status (-1 when it did not end by itself).
    int stop()
    {
        if (pid_ <= 0) return exitCode_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int exitCode_ = -1;
    fs::path log_;
};

} // namespace served
