// kanvo serve under load, bounded in count and time: 64 clients on
// keep-alive connections ask for a drawing page that publishes its picture
// under a name of its own, one that republishes the same name each time,
// and then the pictures themselves. Every request must succeed, every
// picture read back must be whole (byte for byte the one drawing every
// request makes), and the server's memory must stay flat.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "tests/server/served_site.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClients = 64;
constexpr int kRoundsPerClient = 12; // each round: 2 pages and 2 pictures, so 3,072 requests in all

long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct Client {
    CURL* curl = curl_easy_init();
    ~Client() { curl_easy_cleanup(curl); }
    // Over the client's one connection; status 0 when the transfer failed.
    long get(const std::string& url, std::string& body)
    {
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &served::collectBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

TEST(ServerLoad, ConcurrentClientsDrawAndReadWholePictures)
{
    fs::path root = fs::temp_directory_path() / ("kanvo-load-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::path site = root / "site";
    fs::create_directories(site / "out");
    fs::copy_file(testing_support::sourceDir() / "examples" / "img" / "logo.gif", site / "logo.gif");
    const std::string drawing = "Set k = Server.CreateObject(\"Kanvo.ctlKanvo\")\n"
                                "k.kanvLoadImage Server.MapPath(\"logo.gif\")\n"
                                "k.kanvDrawLine 10, 10, 100, 60, 2, 255\n"
                                "k.kanvDrawRect 110, 20, 150, 70, 0, RGB(0, 200, 0), 0\n";
    served::writeFile(site / "own.asp", "<% " + drawing + "n = Request.QueryString(\"n\")\nname = \"out/p\" & n & \".jpg\"\n"
                                        "k.kanvSaveImage Server.MapPath(name)\nk.kanvClearBuffer %><img src=\"<%= name %>\">");
    served::writeFile(site / "same.asp", "<% " + drawing + "k.kanvSaveImage Server.MapPath(\"out/same.jpg\")\n"
                                         "k.kanvClearBuffer %><img src=\"out/same.jpg\">");
    served::Server server(site, {"--threads", "8"}, root / "stderr");

    // The one picture every request draws, as the first page publishes it.
    std::string reference;
    {
        served::Reply first = served::fetch(server.url("/same.asp"));
        ASSERT_EQ(first.status, 200) << first.body;
        reference = served::fetch(server.url("/out/same.jpg")).body;
        ASSERT_GT(reference.size(), 500u);
        ASSERT_EQ(reference.substr(0, 2), "\xFF\xD8");
        ASSERT_EQ(reference.substr(reference.size() - 2), "\xFF\xD9");
    }

    std::atomic<int> failed{0}, torn{0}, done{0};
    std::mutex firstMutex;
    std::string firstProblem;
    auto problem = [&](const std::string& text) {
        std::lock_guard lock(firstMutex);
        if (firstProblem.empty()) firstProblem = text;
    };
    long warmKilobytes = 0;
    auto started = std::chrono::steady_clock::now();
    auto round = [&](Client& c, int id, int r) {
        std::string body, picture;
        std::string n = std::to_string(id) + "_" + std::to_string(r);
        long s = c.get(server.url("/own.asp?n=" + n), body);
        if (s != 200 || body != "<img src=\"out/p" + n + ".jpg\">") {
            ++failed;
            problem("own.asp " + std::to_string(s) + ": " + body);
        }
        s = c.get(server.url("/out/p" + n + ".jpg"), picture);
        if (s != 200) ++failed;
        else if (picture != reference) ++torn;
        s = c.get(server.url("/same.asp"), body);
        if (s != 200) {
            ++failed;
            problem("same.asp " + std::to_string(s) + ": " + body);
        }
        s = c.get(server.url("/out/same.jpg"), picture);
        if (s != 200) ++failed;
        else if (picture != reference) ++torn;
        done += 4;
    };
    // A first pass warms the server (libraries, fonts, caches); memory is
    // measured from there to the end of the second, larger pass.
    auto pass = [&](int rounds, int offset) {
        std::vector<std::thread> clients;
        for (int id = 0; id < kClients; ++id)
            clients.emplace_back([&, id] {
                Client c;
                for (int r = 0; r < rounds; ++r) round(c, id, offset + r);
            });
        for (std::thread& t : clients) t.join();
    };
    pass(2, 0);
    warmKilobytes = residentKilobytes(server.pid());
    pass(kRoundsPerClient - 2, 2);
    long endKilobytes = residentKilobytes(server.pid());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(failed, 0) << firstProblem << "\n" << server.errors();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(done, kClients * kRoundsPerClient * 4);
    EXPECT_LT(seconds, 60);
    // Flat: what the warmed server holds grows by less than 24 MB over the
    // 2,560 further requests (a leak of one picture per request would be 100 MB).
    EXPECT_GT(warmKilobytes, 0);
#ifndef __SANITIZE_ADDRESS__
    // (Under AddressSanitizer freed memory waits in its quarantine, so the
    // figure grows there by design; that build checks for leaks at exit.)
    EXPECT_LT(endKilobytes - warmKilobytes, 24 * 1024) << warmKilobytes << " kB warm, " << endKilobytes << " kB at the end";
#endif
    std::printf("load: %d requests in %.1f s (%.0f/s); server memory %ld kB warm, %ld kB at the end\n", done.load(),
                seconds, done / seconds, warmKilobytes, endKilobytes);
    EXPECT_EQ(server.stop(), 0);
    fs::remove_all(root);
}

} // namespace
