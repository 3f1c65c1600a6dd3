// kanvo serve over loopback, as a browser or a script would use it: files
// and their validators, the refusals, error pages, limits, and every page
// object through small pages of a fixture site.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <regex>

#include "tests/server/served_site.h"

namespace {

namespace fs = std::filesystem;
using served::fetch;
using served::Reply;
using served::Request;
using served::writeFile;

// The fixture site: pages for each object, files, and things never served.
void makeSite(const fs::path& root)
{
    writeFile(root / "index.html", "<p>home</p>");
    writeFile(root / "hello.asp", "<p><%= \"hel\" & \"lo\" %></p>");
    writeFile(root / "dir/default.asp", "default page");
    writeFile(root / "dir/index.html", "not this one");
    writeFile(root / "only_html/index.html", "html index");
    writeFile(root / "empty_dir/readme.txt", "x");
    writeFile(root / "global.asa",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Application_OnStart\n  Application(\"boot\") = \"booted\"\n  Application(\"ended\") = 0\nEnd Sub\n"
              "Sub Session_OnStart\n  Session(\"started\") = \"yes\"\nEnd Sub\n"
              "Sub Session_OnEnd\n  Application(\"ended\") = Application(\"ended\") + 1\nEnd Sub\n"
              "</script>\n");
    writeFile(root / "lib/util.inc", "<% secret = 1 %>");
    writeFile(root / ".hidden", "hidden");
    writeFile(root / ".git/config", "[core]");
    writeFile(root / "script.vbs", "Response.Write 1");
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    writeFile(root / "big.txt", big);
    writeFile(root / "styles/site.css", "body{}");
    fs::create_symlink("/etc", root / "outside");
    fs::create_symlink(root / "index.html", root / "inside_link.html");
    fs::create_symlink(root / "global.asa", root / "asa_link.txt");
    fs::create_symlink(".git", root / "git_link");
    writeFile(root / "a b/index.html", "spaced");
    writeFile(root / "a?b/index.html", "questioned");

    writeFile(root / "broken.asp", "<p>before</p>\n<%\nx = 1 / 0\n%>\n");
    writeFile(root / "timeout.asp", "<% Server.ScriptTimeout = 1\nDo\n  i = i + 1\nLoop %>");
    writeFile(root / "slow.asp", "<% t = Now() + 2 / 86400\nDo While Now() < t\nLoop %>slow done");
    writeFile(root / "request.asp",
              "<% Set q = Request.QueryString\n"
              "Response.Write q.Count & \"|\" & q.Key(1) & \"|\" & Request.QueryString(\"a\") & \"|\" & "
              "Request.QueryString(\"a\").Count & \"|\" & Request.QueryString(\"a\")(2) & \"|\"\n"
              "For Each k In Request.QueryString\n  Response.Write k & \",\"\nNext\n"
              "Response.Write \"|\" & Request.Form(\"f\") & \"|\" & Request.Form(\"g\").Count & \"|\" & "
              "Request.Cookies(\"c\") & \"|\" & Request.Cookies(\"k\")(\"b\") & \"|\" & Request(\"who\") & \"|\" & "
              "Request.TotalBytes & \"|\" & IsEmpty(Request(\"nope\")) %>");
    writeFile(root / "missing.asp",
              "<% Response.Write Request.QueryString(\"none\").Count & \"|\" & Request.Form(\"box\").Count & \"|\" & "
              "Request.Cookies(\"none\").HasKeys & \"|\" & (Request.QueryString(\"none\") = \"\") & \"|\" & "
              "IsEmpty(Request(\"none\")) & IsEmpty(Request.Form(\"box\")) & IsEmpty(Request.QueryString(\"other\")) & \"|\"\n"
              "For Each k In Request.Cookies(\"k\")\n  Response.Write k & \"=\" & Request.Cookies(\"k\")(k) & \",\"\nNext %>");
    writeFile(root / "vars.asp",
              "<% For Each n In Array(\"REQUEST_METHOD\", \"QUERY_STRING\", \"SCRIPT_NAME\", \"PATH_INFO\", "
              "\"PATH_TRANSLATED\", \"URL\", \"REMOTE_ADDR\", \"SERVER_NAME\", \"SERVER_PORT\", \"HTTPS\", "
              "\"CONTENT_TYPE\", \"CONTENT_LENGTH\", \"HTTP_X_TEST\", \"SERVER_PROTOCOL\")\n"
              "  Response.Write n & \"=\" & Request.ServerVariables(n) & vbLf\nNext\n"
              "Response.Write \"ALL_HTTP has X: \" & (InStr(Request.ServerVariables(\"ALL_HTTP\"), \"HTTP_X_TEST:yes\") > 0) %>");
    writeFile(root / "echo.asp", "<% n = Request.TotalBytes\nb = Request.BinaryRead(n)\n"
                                 "Response.ContentType = \"application/octet-stream\"\nResponse.BinaryWrite b %>");
    writeFile(root / "response.asp",
              "<% Response.ContentType = \"text/plain\"\nResponse.Charset = \"windows-1252\"\n"
              "Response.Status = \"404 Not Found\"\nResponse.AddHeader \"X-Kanvo\", \"yes\"\n"
              "Response.CacheControl = \"no-cache\"\nResponse.ExpiresAbsolute = 47485 ' 2 January 2030\n"
              "Response.Cookies(\"plain\") = \"a b;c\"\n"
              "Response.Cookies(\"full\") = \"v\"\nResponse.Cookies(\"full\").Expires = 47974 ' 6 May 2031\n"
              "Response.Cookies(\"full\").Path = \"/app\"\nResponse.Cookies(\"full\").Domain = \"example.org\"\n"
              "Response.Cookies(\"full\").Secure = True\nResponse.Cookies(\"full\").HttpOnly = True\n"
              "Response.Cookies(\"keyed\")(\"a\") = \"1\"\nResponse.Cookies(\"keyed\")(\"b\") = \"x y\"\n"
              "Response.Write \"caf\xc3\xa9\"\nResponse.Write \" dropped\"\nResponse.Clear\n"
              "Response.Write \"caf\xc3\xa9\"\nResponse.End\nResponse.Write \"after end\" %>");
    writeFile(root / "redirect.asp", "<% Response.Write \"gone\"\nResponse.Redirect \"/hello.asp?x=1\"\n"
                                     "Response.Write \"never\" %>");
    writeFile(root / "redirect_unsafe.asp", "<% Response.Redirect \"/a b/caf\xc3\xa9.asp?q=x y&r=%41\" %>");
    writeFile(root / "flush.asp", "<% Response.Write \"first\"\nResponse.Flush\nResponse.Write \"second\"\n"
                                  "On Error Resume Next\nResponse.AddHeader \"X-Late\", \"1\"\n"
                                  "Response.Write \"|\" & Err.Number %>");
    writeFile(root / "unbuffered.asp", "<% Response.Buffer = False\nFor i = 1 To 3\nResponse.Write i\nNext %>");
    writeFile(root / "expires.asp", "<% Response.Expires = 10 %>x");
    writeFile(root / "dated.asp", "<% Response.Cookies(\"dated\") = \"v\"\n"
                                  "Response.Cookies(\"dated\").Expires = \"July 31, 2031\"\n"
                                  "Response.ExpiresAbsolute = \"1/2/2030 10:30:00\" %>x");
    writeFile(root / "sub/server.asp",
              "<% Response.Write Server.MapPath(\"/img/a.gif\") & \"|\" & Server.MapPath(\"b.txt\") & \"|\" & "
              "Server.HTMLEncode(\"<a href='x'>&\"\"\") & \"|\" & Server.URLEncode(\"a b&c/d\") & \"|\" & "
              "Server.URLPathEncode(\"/a b/c?d e\") & \"|\" & Server.ScriptTimeout & \"|\" & "
              "Server.GetLastError().Number & \"|\"\n"
              "Set k = Server.CreateObject(\"Kanvo.ctlKanvo\")\nResponse.Write k.kanvVersion & \"|\"\n"
              "On Error Resume Next\nx = Server.MapPath(\"../../etc/passwd\")\nResponse.Write Err.Number %>");
    writeFile(root / "session.asp",
              "<% Session(\"n\") = Session(\"n\") + 1\n"
              "Response.Write Session.SessionID & \"|\" & Session(\"n\") & \"|\" & Session(\"started\") & \"|\" & "
              "Session.Timeout & \"|\" & Session.Contents.Count & \"|\" & Application(\"boot\") & \"|\" & "
              "Application(\"ended\") %>");
    writeFile(root / "abandon.asp", "<% Session.Abandon %>abandoned");
    writeFile(root / "count.asp", "<% Application.Lock\nApplication(\"hits\") = Application(\"hits\") + 1\n"
                                  "Application.Unlock\nResponse.Write Application(\"hits\") %>");
    writeFile(root / "app_object.asp",
              "<% Set Session(\"d\") = Server.CreateObject(\"Kanvo.ctlKanvo\")\nResponse.Write \"session ok|\"\n"
              "Set Application(\"d\") = Server.CreateObject(\"Kanvo.ctlKanvo\") %>");
    writeFile(root / "app_array.asp",
              "<% On Error Resume Next\nApplication(\"a\") = Array(1, Server.CreateObject(\"Kanvo.ctlKanvo\"))\n"
              "Response.Write Err.Number & \"|\" & IsEmpty(Application(\"a\")) %>");
}

class ServerTest : public testing::Test {
protected:
    static inline fs::path work;
    static inline std::unique_ptr<served::Server> server;

    static void SetUpTestSuite()
    {
        work = fs::temp_directory_path() / ("kanvo-serve-" + std::to_string(getpid()));
        fs::remove_all(work);
        makeSite(work / "site");
        server = std::make_unique<served::Server>(
            work / "site", std::vector<std::string>{"--threads", "4", "--access-log", (work / "access.log").string(),
                                                     "--error-log", (work / "error.log").string(),
                                                     "--idle-timeout", "2"});
    }
    static void TearDownTestSuite()
    {
        if (server) {
            EXPECT_EQ(server->stop(), 0) << server->errors();
        }
        server.reset();
        fs::remove_all(work);
    }
    static Reply get(const std::string& path, const Request& r = {}) { return fetch(server->url(path), r); }
    // A raw connection, for what no well-behaved client sends; -1 when it fails.
    static int connectToServer()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(server->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval wait{6, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
};

TEST_F(ServerTest, StaticFilesCarryTypeLengthAndValidators)
{
    Reply r = get("/styles/site.css");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "body{}");
    EXPECT_EQ(r.header("content-type"), "text/css; charset=utf-8");
    EXPECT_EQ(r.header("content-length"), "6");
    std::string etag = r.header("etag"), modified = r.header("last-modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    Reply same = get("/styles/site.css", {.headers = {"If-None-Match: " + etag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_EQ(same.body, "");
    EXPECT_EQ(get("/styles/site.css", {.headers = {"If-Modified-Since: " + modified}}).status, 304);
    EXPECT_EQ(get("/styles/site.css", {.headers = {"If-None-Match: \"other\""}}).status, 200);
    EXPECT_EQ(get("/styles/site.css", {.headers = {"If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT"}}).status, 200);

    Reply head = get("/big.txt", {.method = "HEAD"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "300000");
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(get("/index.html").header("content-type"), "text/html; charset=utf-8");
}

TEST_F(ServerTest, RangesOfALargeFile)
{
    std::string whole = served::readFile(work / "site" / "big.txt");
    struct Case { const char* range; long status; size_t first, count; const char* contentRange; };
    const Case cases[] = {
        {"bytes=0-9", 206, 0, 10, "bytes 0-9/300000"},
        {"bytes=299990-", 206, 299990, 10, "bytes 299990-299999/300000"},
        {"bytes=-5", 206, 299995, 5, "bytes 299995-299999/300000"},
        {"bytes=100-100", 206, 100, 1, "bytes 100-100/300000"},
        {"bytes=299999-400000", 206, 299999, 1, "bytes 299999-299999/300000"},
        {"bytes=300000-", 416, 0, 0, "bytes */300000"},
        {"bytes=5-1", 200, 0, 300000, ""},     // not a range: the whole file
        {"bytes=0-1,5-6", 200, 0, 300000, ""}, // several ranges: the whole file
    };
    for (const Case& c : cases) {
        Reply r = get("/big.txt", {.headers = {std::string("Range: ") + c.range}});
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.header("content-range"), c.contentRange) << c.range;
        if (c.status != 416) {
            EXPECT_EQ(r.body, whole.substr(c.first, c.count)) << c.range;
        }
    }
    // A range with a stale If-Range gets the whole file.
    Reply stale = get("/big.txt", {.headers = {"Range: bytes=0-9", "If-Range: \"stale\""}});
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body.size(), whole.size());
}

TEST_F(ServerTest, FoldersServeTheirDefaultDocument)
{
    EXPECT_EQ(get("/").body, "<p>home</p>");
    EXPECT_EQ(get("/dir/").body, "default page");
    EXPECT_EQ(get("/only_html/").body, "html index");
    Reply moved = get("/dir?a=1");
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.header("location"), "/dir/?a=1");
    EXPECT_EQ(get("/empty_dir/").status, 404); // no listing
    // The folder's name goes back encoded, so that the browser asks for the same folder.
    EXPECT_EQ(get("/a%20b").header("location"), "/a%20b/");
    EXPECT_EQ(get("/a%3Fb?x=1").header("location"), "/a%3Fb/?x=1");
    EXPECT_EQ(get("/a%3Fb/").body, "questioned");
}

TEST_F(ServerTest, RefusalsForPathsThatLeaveTheSiteOrAreNeverSent)
{
    struct Case { const char* path; long status; };
    const Case cases[] = {
        {"/../../etc/passwd", 403},
        {"/%2e%2e/%2e%2e/etc/passwd", 403},
        {"/%2E%2E/etc/passwd", 403},
        {"/dir/..%2f..%2fetc/passwd", 403},
        {"/dir/%2e%2e%5c%2e%2e%5cetc", 403},
        {"/dir\\..\\global.asa", 403},
        {"/./index.html", 403},
        {"/outside/passwd", 403},
        {"/outside/", 403},
        {"/global.asa", 404},
        {"/GLOBAL.ASA", 404},
        {"/Global.asa", 404},
        {"/lib/util.inc", 404},
        {"/lib/UTIL.INC", 404},
        {"/.hidden", 404},
        {"/%2ehidden", 404},
        {"/.git/config", 404},
        {"/script.vbs", 404},
        {"/asa_link.txt", 404},
        {"/git_link/config", 404},
        {"/git_link/", 404},
        {"/hello.asp%00.txt", 400},
        {"/bad%zzescape", 400},
        {"/%252e%252e/etc/passwd", 404},
        {"/hello.asp.", 404},
        {"/index.html/", 404},
        {"/hello.asp/", 404},
        {"/nothing-here.html", 404},
    };
    for (const Case& c : cases) {
        Reply r = get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("Application_OnStart"), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.path;
        if (c.status >= 400) {
            EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8") << c.path;
            EXPECT_NE(r.body.find("<title>" + std::to_string(c.status)), std::string::npos) << c.path << r.body;
            EXPECT_LT(r.body.size(), 400u) << c.path;
        }
    }
    // A link that stays inside the site is followed.
    EXPECT_EQ(get("/inside_link.html").body, "<p>home</p>");
    // A page runs: its source never comes out.
    Reply page = get("/hello.asp");
    EXPECT_EQ(page.body, "<p>hello</p>");
    // Methods a target does not take.
    Reply put = get("/index.html", {.method = "PUT", .body = "x"});
    EXPECT_EQ(put.status, 405);
    EXPECT_EQ(put.header("allow"), "GET, HEAD");
    Reply del = get("/hello.asp", {.method = "DELETE"});
    EXPECT_EQ(del.status, 405);
    EXPECT_EQ(del.header("allow"), "GET, HEAD, POST");
}

TEST_F(ServerTest, RunTimeErrorIsA500WithItsLineAndGoesToTheErrorLog)
{
    Reply r = get("/broken.asp");
    EXPECT_EQ(r.status, 500);
    // The loopback listener shows the detail; what the page wrote before is dropped.
    EXPECT_NE(r.body.find("/broken.asp:3:7: error 11: Division by zero"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("before"), std::string::npos);
    EXPECT_NE(served::readFile(work / "error.log").find("/broken.asp:3:7: error 11: Division by zero"),
              std::string::npos);

    // The same with generic errors: the visitor sees no detail; the log has it.
    fs::path generic = work / "generic";
    writeFile(generic / "broken.asp", "<% x = 1 / 0 %>");
    served::Server other(generic, {"--errors", "generic"}, work / "generic.stderr");
    Reply g = fetch(other.url("/broken.asp"));
    EXPECT_EQ(g.status, 500);
    EXPECT_EQ(g.body.find("error 11"), std::string::npos) << g.body;
    EXPECT_NE(g.body.find("500 Internal Server Error"), std::string::npos);
    EXPECT_EQ(other.stop(), 0);
    EXPECT_NE(served::readFile(work / "generic.stderr").find("/broken.asp:1:10: error 11: Division by zero"),
              std::string::npos)
        << served::readFile(work / "generic.stderr");
}

TEST_F(ServerTest, LimitsHaveTheirOwnAnswers)
{
    // A page past its Server.ScriptTimeout: stopped with the timeout error.
    auto started = std::chrono::steady_clock::now();
    Reply slow = get("/timeout.asp");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(slow.status, 500);
    EXPECT_NE(slow.body.find("error 113"), std::string::npos) << slow.body;
    EXPECT_LT(seconds, 5);

    // Header fields past the bound, a body past the bound.
    auto rawAnswer = [](const std::string& request) {
        int fd = connectToServer();
        std::string answer;
        if (fd < 0) return answer;
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char chunk[512];
        for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, size_t(n));
        close(fd);
        return answer;
    };
    std::string big = rawAnswer("GET /hello.asp HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40000, 'h') + "\r\n\r\n");
    EXPECT_TRUE(big.rfind("HTTP/1.1 413", 0) == 0 || big.rfind("HTTP/1.1 431", 0) == 0) << big.substr(0, 200);
    // A body announced past the bound is answered before it is read.
    std::string announced = rawAnswer("POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 17000000\r\n\r\n");
    EXPECT_EQ(announced.rfind("HTTP/1.1 413", 0), 0u) << announced;
    // A chunked body, whose length is known only as it comes: the rest is read, then the 413.
    std::string chunk(0x900000, 'c');
    std::string chunked = rawAnswer("POST /hello.asp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "900000\r\n" + chunk + "\r\n900000\r\n" + chunk + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.rfind("HTTP/1.1 413", 0), 0u) << chunked.substr(0, 200);

    // A client that sends half a request and nothing more is let go.
    int fd = connectToServer();
    ASSERT_GE(fd, 0);
    const char partial[] = "GET /hello.asp HTTP/1.1\r\nHost: x\r\n";
    ASSERT_GT(send(fd, partial, sizeof partial - 1, 0), 0);
    char buffer[256];
    started = std::chrono::steady_clock::now();
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(got, 0);
    EXPECT_LT(seconds, 5.5);
    close(fd);
}

TEST_F(ServerTest, RequestCollections)
{
    Reply r = get("/request.asp?a=1&b=2&a=x+y&who=query",
                  {.headers = {"Cookie: c=choc%20chip; k=a=1&b=two; who=cookie"}, .body = "f=form+value&g=1&g=2&who=form"});
    r.headers.clear();
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, "3|a|1, x y|2|x y|a,b,who,|form value|2|choc chip|two|query|29|True");

    // The form without the query: Request(name) then finds it in the form.
    Reply form = get("/request.asp?a=1&a=2", {.headers = {"Cookie: who=cookie; k=b=1"}, .body = "who=form&g=1"});
    EXPECT_NE(form.body.find("|form|"), std::string::npos) << form.body;
    Reply cookie = get("/request.asp?a=1&a=2", {.headers = {"Cookie: who=cookie; k=b=1"}, .body = "g=1"});
    EXPECT_NE(cookie.body.find("|cookie|"), std::string::npos) << cookie.body;

    // A name that is not there: a list of no values; a cookie's keys in For Each.
    EXPECT_EQ(get("/missing.asp", {.headers = {"Cookie: k=a=1&b=two"}, .body = "other=1"}).body,
              "0|0|False|True|TrueTrueTrue|a=1,b=two,");

    // multipart/form-data fields.
    Reply multipart = get("/request.asp?a=1&a=2", {.headers = {"Cookie: k=b=1"}, .multipart = {{"f", "from multipart"}, {"g", "1"}, {"g", "2"}}});
    EXPECT_NE(multipart.body.find("|from multipart|2|"), std::string::npos) << multipart.body;
}

TEST_F(ServerTest, ServerVariablesHaveTheClassicNames)
{
    Reply r = get("/vars.asp?q=1", {.headers = {"X-Test: yes", "Content-Type: text/plain"}, .body = "12345"});
    std::string port = std::to_string(server->port());
    const char* expected[] = {"REQUEST_METHOD=POST\n", "QUERY_STRING=q=1\n", "SCRIPT_NAME=/vars.asp\n",
                              "PATH_INFO=/vars.asp\n", "URL=/vars.asp\n", "REMOTE_ADDR=127.0.0.1\n",
                              "SERVER_NAME=127.0.0.1\n", "HTTPS=off\n", "CONTENT_TYPE=text/plain\n",
                              "CONTENT_LENGTH=5\n", "HTTP_X_TEST=yes\n", "SERVER_PROTOCOL=HTTP/1.1\n",
                              "ALL_HTTP has X: True"};
    for (const char* line : expected) EXPECT_NE(r.body.find(line), std::string::npos) << line << "\n" << r.body;
    EXPECT_NE(r.body.find("SERVER_PORT=" + port + "\n"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("PATH_TRANSLATED=" + fs::canonical(work / "site" / "vars.asp").string() + "\n"),
              std::string::npos)
        << r.body;
}

TEST_F(ServerTest, BinaryReadAndBinaryWriteRoundTripEveryByte)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    Reply r = get("/echo.asp", {.headers = {"Content-Type: application/octet-stream"}, .body = bytes + bytes});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/octet-stream");
    EXPECT_EQ(r.body, bytes + bytes);
}

TEST_F(ServerTest, ResponseHeadersStatusCookiesAndBuffering)
{
    Reply r = get("/response.asp");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "caf\xe9"); // windows-1252, cleared before, ended after
    EXPECT_EQ(r.header("content-type"), "text/plain; charset=windows-1252");
    EXPECT_EQ(r.header("x-kanvo"), "yes");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    EXPECT_EQ(r.header("expires"), "Wed, 02 Jan 2030 00:00:00 GMT");
    // The site's global.asa has Session_OnStart, so every new visitor gets a session first.
    std::vector<std::string> cookies = r.all("set-cookie");
    ASSERT_EQ(cookies.size(), 4u);
    EXPECT_EQ(cookies[0].rfind("ASPSESSIONID=", 0), 0u);
    cookies.erase(cookies.begin());
    EXPECT_EQ(cookies[0], "plain=a%20b%3Bc; path=/");
    EXPECT_EQ(cookies[1], "full=v; expires=Tue, 06 May 2031 00:00:00 GMT; domain=example.org; path=/app; secure; HttpOnly");
    EXPECT_EQ(cookies[2], "keyed=a=1&b=x%20y; path=/");

    // HEAD runs the page and sends its headers without the body.
    Reply head = get("/hello.asp", {.method = "HEAD"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "12");
    EXPECT_EQ(head.body, "");

    Reply moved = get("/redirect.asp");
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.header("location"), "/hello.asp?x=1");
    EXPECT_EQ(moved.body.find("gone"), std::string::npos);
    EXPECT_EQ(moved.body.find("never"), std::string::npos);
    // Unsafe characters in the URL are escaped in the Location; the page's own escapes stay.
    Reply unsafe = get("/redirect_unsafe.asp");
    EXPECT_EQ(unsafe.status, 302);
    EXPECT_EQ(unsafe.header("location"), "/a%20b/caf%C3%A9.asp?q=x%20y&r=%41");
    EXPECT_NE(unsafe.body.find("href=\"/a%20b/caf%C3%A9.asp?q=x%20y&amp;r=%41\""), std::string::npos) << unsafe.body;

    // After a Flush the headers are gone: a late header is an error the page can take.
    Reply flushed = get("/flush.asp");
    EXPECT_EQ(flushed.status, 200);
    EXPECT_EQ(flushed.header("transfer-encoding"), "chunked");
    EXPECT_EQ(flushed.body, "firstsecond|5");
    EXPECT_EQ(flushed.header("x-late"), "");

    Reply unbuffered = get("/unbuffered.asp");
    EXPECT_EQ(unbuffered.body, "123");
    EXPECT_EQ(unbuffered.header("transfer-encoding"), "chunked");
    EXPECT_FALSE(get("/expires.asp").header("expires").empty());
    // Dates written as text, as legacy pages write them.
    Reply dated = get("/dated.asp");
    EXPECT_EQ(dated.status, 200) << dated.body;
    ASSERT_FALSE(dated.all("set-cookie").empty());
    EXPECT_EQ(dated.all("set-cookie").back(), "dated=v; expires=Thu, 31 Jul 2031 00:00:00 GMT; path=/");
    EXPECT_EQ(dated.header("expires"), "Wed, 02 Jan 2030 10:30:00 GMT");
}

TEST_F(ServerTest, ServerObject)
{
    Reply r = get("/sub/server.asp");
    std::string root = fs::canonical(work / "site").string();
    EXPECT_EQ(r.body, root + "/img/a.gif|" + root + "/sub/b.txt|&lt;a href=&#39;x&#39;&gt;&amp;&quot;|a+b%26c%2Fd|"
                                                    "/a%20b/c?d e|90|0|110|5")
        << r.body;
}

TEST_F(ServerTest, SessionsKeepValuesPerVisitorAndEnd)
{
    Reply first = get("/session.asp");
    std::string cookie = first.header("set-cookie");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(cookie, m, std::regex("ASPSESSIONID=([0-9A-F]{32}); path=/; HttpOnly"))) << cookie;
    std::string id = m[1];
    std::vector<std::string> parts;
    std::stringstream fields(first.body);
    for (std::string f; std::getline(fields, f, '|');) parts.push_back(f);
    ASSERT_EQ(parts.size(), 7u) << first.body;
    EXPECT_EQ(parts[1], "1");
    EXPECT_EQ(parts[2], "yes");   // Session_OnStart ran
    EXPECT_EQ(parts[3], "20");    // minutes
    EXPECT_EQ(parts[5], "booted"); // Application_OnStart ran
    std::string ended = parts[6];

    Request again{.headers = {"Cookie: ASPSESSIONID=" + id}};
    Reply second = get("/session.asp", again);
    EXPECT_EQ(second.header("set-cookie"), "");
    EXPECT_EQ(second.body.substr(0, second.body.find('|')), parts[0]);
    EXPECT_NE(second.body.find("|2|yes|"), std::string::npos) << second.body;

    // Another visitor (or a guessed cookie) gets a session of its own.
    Reply other = get("/session.asp", {.headers = {"Cookie: ASPSESSIONID=00000000000000000000000000000000"}});
    EXPECT_NE(other.header("set-cookie"), "");
    EXPECT_NE(other.body.find("|1|yes|"), std::string::npos) << other.body;

    // Abandon: the next request starts again, and Session_OnEnd has run (it
    // runs at the sweep, within seconds).
    EXPECT_EQ(get("/abandon.asp", again).body, "abandoned");
    Reply fresh = get("/session.asp", again);
    EXPECT_NE(fresh.header("set-cookie"), "");
    EXPECT_NE(fresh.body.find("|1|yes|"), std::string::npos) << fresh.body;
    bool endRan = false;
    for (int i = 0; i < 80 && !endRan; ++i) {
        Reply probe = get("/session.asp", {.headers = {"Cookie: ASPSESSIONID=" + id}});
        endRan = probe.body.substr(probe.body.rfind('|') + 1) != ended;
        if (!endRan) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(endRan);
}

TEST_F(ServerTest, ApplicationLockCountsEveryRequestAndRefusesObjects)
{
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([] {
            for (int i = 0; i < 25; ++i) get("/count.asp");
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(get("/count.asp").body, "201");

    // The page that tries fails with the reason; in an array too.
    Reply r = get("/app_object.asp");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(get("/app_array.asp").body, "5|True");
    EXPECT_NE(r.body.find("an object cannot be stored in Application"), std::string::npos) << r.body;
}

TEST_F(ServerTest, AccessLogInTheCombinedFormat)
{
    get("/hello.asp?z=1", {.headers = {"Referer: http://example.org/", "User-Agent: kanvo-test"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string log = served::readFile(work / "access.log");
    std::regex line("127\\.0\\.0\\.1 - - \\[\\d\\d/\\w{3}/\\d{4}:\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\\] "
                    "\"GET /hello\\.asp\\?z=1 HTTP/1\\.1\" 200 12 \"http://example\\.org/\" \"kanvo-test\"");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    // A HEAD sends no body: no bytes, as for a 304.
    get("/big.txt?head", {.method = "HEAD"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log = served::readFile(work / "access.log");
    EXPECT_NE(log.find("\"HEAD /big.txt?head HTTP/1.1\" 200 - "), std::string::npos) << log;
}

TEST(ServerOptions, BadValuesAreNamedAndListenAddressesHold)
{
    fs::path work = fs::temp_directory_path() / ("kanvo-options-" + std::to_string(getpid()));
    writeFile(work / "site" / "index.html", "home");
    const std::vector<std::string> cases[] = {
        {"--threads", "0"}, {"--listen", "127.0.0.1:99999"}, {"--listen", "8080"},
        {"--errors", "verbose"}, {"--idle-timeout", "soon"}, {"--max-connections", "-1"},
    };
    int n = 0;
    for (const auto& args : cases) {
        std::string message;
        try {
            served::Server(work / "site", args, work / ("options" + std::to_string(++n) + ".stderr"));
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("kanvo: " + args[0] + " takes"), std::string::npos) << args[0] << " " << args[1] << ": "
                                                                                     << message;
    }
    // localhost is the loopback address.
    served::Server local(work / "site", {"--listen", "localhost:0"}, work / "local.stderr");
    EXPECT_EQ(fetch(local.url("/")).body, "home");
    EXPECT_EQ(local.stop(), 0);

    // Listening on every address, a page sees the address its request came to.
    writeFile(work / "site" / "local.asp", "<%= Request.ServerVariables(\"LOCAL_ADDR\") & \"|\" & "
                                           "Request.ServerVariables(\"SERVER_NAME\") %>");
    served::Server every(work / "site", {"--listen", "0.0.0.0:0"}, work / "every.stderr");
    EXPECT_EQ(fetch(every.url("/local.asp")).body, "127.0.0.1|127.0.0.1");
    EXPECT_EQ(every.stop(), 0);
    fs::remove_all(work);
}

TEST(ServerStop, RequestsInFlightFinishOnSigterm)
{
    fs::path root = fs::temp_directory_path() / ("kanvo-stop-" + std::to_string(getpid()));
    fs::remove_all(root);
    writeFile(root / "site" / "slow.asp", "<% t = Now() + 2 / 86400\nDo While Now() < t\nLoop %>slow done");
    served::Server server(root / "site");
    Reply reply;
    std::thread client([&] { reply = fetch(server.url("/slow.asp")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(server.stop(), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    client.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "slow done");
    EXPECT_LT(seconds, 10);
    EXPECT_NE(served::readFile(root / "site.stderr").find("stopping (SIGTERM)"), std::string::npos);
    fs::remove_all(root);
}

} // namespace

namespace {

TEST(ServerBounds, ConnectionsPastTheBoundWaitTheirTurn)
{
    fs::path root = fs::temp_directory_path() / ("kanvo-bound-" + std::to_string(getpid()));
    fs::remove_all(root);
    writeFile(root / "site" / "index.html", "ok");
    served::Server server(root / "site", {"--max-connections", "2"});
    auto open = [&] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return fd;
    };
    auto wait = [](int fd, int ms) {
        timeval t{ms / 1000, (ms % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    };
    int a = open(), b = open();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A third is not served while two are open, and is once one closes.
    int c = open();
    const char request[] = "GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    send(c, request, sizeof request - 1, MSG_NOSIGNAL);
    char buffer[512];
    wait(c, 700);
    EXPECT_LT(recv(c, buffer, sizeof buffer, 0), 0);
    close(a);
    wait(c, 5000);
    ssize_t got = recv(c, buffer, sizeof buffer, 0);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, size_t(got)).rfind("HTTP/1.1 200", 0), 0u);
    close(c);
    close(b);
    EXPECT_EQ(fetch(server.url("/index.html")).body, "ok");
    EXPECT_EQ(server.stop(), 0);
    fs::remove_all(root);
}

} // namespace

namespace {

// A failing page gives the site's own error page, which sees the error
// through Server.GetLastError; refusals give the site's 404 and 403 pages.
TEST(ServerErrorPages, TheSitesPagesShowTheErrorWithTheClassicValues)
{
    fs::path work = fs::temp_directory_path() / ("kanvo-errpages-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::path root = work / "site";
    writeFile(root / "errors/500.asp",
              "<% Set e = Server.GetLastError()\n"
              "Response.Write e.ASPCode & \"|\" & Hex(e.Number) & \"|\" & e.Source & \"|\" & e.Category & \"|\" & "
              "e.File & \"|\" & e.Line & \"|\" & e.Column & \"|\" & e.Description & \"|\" & "
              "(Len(e.ASPDescription) > 0) & \"|\" & Request.QueryString(\"q\") & \"|\" & Session(\"s\")\n"
              "If Request.QueryString(\"status\") <> \"\" Then Response.Status = Request.QueryString(\"status\") %>");
    writeFile(root / "errors/404.asp", "<% Response.Write \"missing \" & Request.QueryString & \"|\" & "
                                       "Server.GetLastError().Number & \"|\" & Server.GetLastError().File %>");
    writeFile(root / "errors/403.html", "<p>not yours</p>");
    writeFile(root / "runtime.asp", "<% Response.Cookies(\"dropped\") = \"1\"\nSession(\"s\") = \"kept\" %>before\n"
                                    "<%\n  x = 1 / 0\n%>");
    writeFile(root / "syntax.asp", "<p>\n<% x = 1 +\n%>");
    writeFile(root / "timeout.asp", "<% Server.ScriptTimeout = 1\nDo\nLoop %>");
    writeFile(root / "raised.asp", "<!-- #include virtual=\"/lib/raise.inc\" -->");
    writeFile(root / "lib/raise.inc", "<%\nErr.Raise vbObjectError + 7, \"Shop.Cart\", \"The cart is empty\"\n%>");
    writeFile(root / "missing_include.asp", "<!-- #include file=\"nowhere.inc\" -->");
    writeFile(root / "plain.asp", "<% Set e = Server.GetLastError()\nResponse.Write e.Number & \"|\" & e.Category & "
                                  "\"|\" & e.File & \"|\" & e.Description & \"|\" & e.ASPCode %>");
    served::Server server(root, {"--error-page", "/errors/500.asp", "--error-page", "404=/errors/404.asp",
                                 "--error-page", "403=/errors/403.html", "--error-log", (work / "error.log").string()});

    struct Case { const char* path; long status; const char* body; };
    const Case cases[] = {
        {"/runtime.asp?q=1", 500,
         "|800A000B|  x = 1 / 0|Microsoft VBScript runtime|/runtime.asp|4|9|Division by zero|False|1|kept"},
        {"/syntax.asp", 500, "|800A03FF|<% x = 1 +|Microsoft VBScript compilation|/syntax.asp|2|11|"
                             "Expected expression|False||"},
        {"/timeout.asp", 500, "ASP 0113|80004005|Do|Active Server Pages|/timeout.asp|2|1|Script timed out|True||"},
        {"/raised.asp", 500, "|80040007|Err.Raise vbObjectError + 7, \"Shop.Cart\", \"The cart is empty\"|Shop.Cart|"
                             "/lib/raise.inc|2|5|The cart is empty|False||"},
        {"/missing_include.asp", 500, "ASP 0126|80004005||Active Server Pages|/missing_include.asp|1|1|"
                                      "Include file not found: 'nowhere.inc'|False||"},
        // The error page's own status wins.
        {"/runtime.asp?status=503+Service+Unavailable", 503, nullptr},
        {"/plain.asp", 200, "0||||"},
        {"/nothing.asp?a=1", 404, nullptr},
        {"/global.asa", 404, nullptr},
        {"/../etc/passwd", 403, "<p>not yours</p>"},
    };
    for (const Case& c : cases) {
        Reply r = fetch(server.url(c.path));
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.body) {
            EXPECT_EQ(r.body, c.body) << c.path;
        }
        EXPECT_EQ(r.body.find("before"), std::string::npos) << c.path;
    }
    // The failed page's own cookie is dropped with its output; the session's stays.
    Reply failed = fetch(server.url("/runtime.asp"));
    std::vector<std::string> cookies = failed.all("set-cookie");
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].rfind("ASPSESSIONID=", 0), 0u);
    EXPECT_EQ(fetch(server.url("/nothing.asp?a=1")).body,
              "missing 404;http://127.0.0.1:" + std::to_string(server.port()) + "/nothing.asp?a=1|0|");
    // An error page found again at each use: one that now leads out of ROOT is not sent.
    writeFile(work / "outside.html", "outside the site");
    fs::remove(root / "errors/403.html");
    fs::create_symlink(work / "outside.html", root / "errors/403.html");
    Reply refused = fetch(server.url("/../etc/passwd"));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body.find("outside the site"), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find("<title>403"), std::string::npos) << refused.body;
    EXPECT_EQ(server.stop(), 0);
    // Every error is logged all the same.
    std::string log = served::readFile(work / "error.log");
    EXPECT_NE(log.find("/runtime.asp:4:9: error 11: Division by zero"), std::string::npos) << log;
    EXPECT_NE(log.find("/lib/raise.inc:2:5: error -2147221497: The cart is empty"), std::string::npos) << log;

    // An error page that fails itself: the plain 500, with the first error, once.
    writeFile(root / "errors/500.asp", "<% y = Nothing.Value %>");
    served::Server failing(root, {"--error-page", "500=/errors/500.asp", "--error-log", (work / "error2.log").string()},
                           work / "failing.stderr");
    Reply plain = fetch(failing.url("/runtime.asp"));
    EXPECT_EQ(plain.status, 500);
    EXPECT_NE(plain.body.find("<title>500"), std::string::npos) << plain.body;
    EXPECT_NE(plain.body.find("/runtime.asp:4:9: error 11"), std::string::npos) << plain.body;
    EXPECT_EQ(failing.stop(), 0);
    log = served::readFile(work / "error2.log");
    EXPECT_NE(log.find("/runtime.asp:4:9"), std::string::npos) << log;
    EXPECT_NE(log.find("/errors/500.asp:1:"), std::string::npos) << log;

    // Error pages that are not pages or files under ROOT are refused at the start.
    for (const char* bad : {"/../outside.asp", "404=/errors/none.asp", "500=errors/500.asp", "302=/errors/500.asp",
                            "/lib/raise.inc", "/%2e%2e/x.asp"}) {
        EXPECT_THROW(served::Server(root, {"--error-page", bad}, work / "bad.stderr"), std::runtime_error) << bad;
    }
    fs::remove_all(work);
}

// A change of global.asa restarts the application: the old one ends (its
// sessions, then Application_OnEnd) after the requests running in it, the
// new one starts at the next request; one that does not compile is a 500
// until it is mended.
TEST(ServerGlobalAsa, AChangeRestartsTheApplication)
{
    fs::path work = fs::temp_directory_path() / ("kanvo-asa-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::path root = work / "site";
    // Written beside and renamed, as editors and deployments do.
    auto writeAsa = [&](const std::string& body) {
        writeFile(work / "global.tmp", "<script language=\"VBScript\" runat=\"server\">\n" + body + "\n</script>\n");
        fs::rename(work / "global.tmp", root / "global.asa");
    };
    auto generation = [](const std::string& name) {
        return "Sub Application_OnStart\n  Application(\"gen\") = \"" + name + "\"\nEnd Sub\n"
               "Sub Application_OnEnd\n  Err.Raise 1, \"t\", \"ended " + name + " \" & Application(\"hits\")\nEnd Sub\n"
               "Sub Session_OnEnd\n  Err.Raise 1, \"t\", \"session of " + name + " ended\"\nEnd Sub";
    };
    writeFile(root / "page.asp", "<% Session(\"n\") = Session(\"n\") + 1\nApplication(\"hits\") = Application(\"hits\") + 1\n"
                                 "Response.Write Application(\"gen\") & \"|\" & Session(\"n\") & \"|\" & Application(\"hits\") %>");
    writeFile(root / "slow.asp", "<% t = Timer() + 1\nDo While Timer() < t\nLoop\nResponse.Write Application(\"gen\") %>");
    writeAsa(generation("one"));
    fs::path log = work / "error.log";
    served::Server server(root, {"--error-log", log.string()});

    Reply first = fetch(server.url("/page.asp"));
    EXPECT_EQ(first.body, "one|1|1");
    std::string cookie = "Cookie: " + first.header("set-cookie").substr(0, first.header("set-cookie").find(';'));
    EXPECT_EQ(fetch(server.url("/page.asp"), {.headers = {cookie}}).body, "one|2|2");

    // A request in flight keeps the old application to its end.
    Reply slow;
    std::thread inFlight([&] { slow = fetch(server.url("/slow.asp")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writeAsa(generation("two"));
    EXPECT_EQ(fetch(server.url("/page.asp"), {.headers = {cookie}}).body, "two|1|1");
    EXPECT_EQ(served::readFile(log).find("ended one"), std::string::npos);
    inFlight.join();
    EXPECT_EQ(slow.body, "one");
    // The old application ends just after that request's answer went out.
    auto logHas = [&](const std::string& text) {
        for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            if (served::readFile(log).find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logHas("ended one 2"));
    std::string logged = served::readFile(log);
    EXPECT_NE(logged.find("session of one ended"), std::string::npos) << logged;
    EXPECT_LT(logged.find("session of one ended"), logged.find("ended one 2")) << logged;

    // A global.asa that does not compile: a 500 with its error, logged, until it is mended.
    writeAsa("Sub Application_OnStart\n  x = \nEnd Sub");
    for (int i = 0; i < 2; ++i) {
        Reply broken = fetch(server.url("/page.asp"));
        EXPECT_EQ(broken.status, 500);
        EXPECT_NE(broken.body.find("/global.asa:3:7: error 1023: Expected expression"), std::string::npos)
            << broken.body;
    }
    EXPECT_TRUE(logHas("ended two 1"));
    writeAsa(generation("three"));
    EXPECT_EQ(fetch(server.url("/page.asp")).body, "three|1|1");
    // Restarts while pages run on every worker: no request fails, each sees
    // one whole application, and every old one ends once.
    std::atomic<int> failed{0}, served{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 6; ++t)
        clients.emplace_back([&] {
            while (!done) {
                Reply r = fetch(server.url("/page.asp"));
                // "NAME|1|HITS" of one application (no regex here: it is not made on many threads at once).
                bool whole = r.body.find("|1|") != std::string::npos &&
                             (r.body.rfind("three|", 0) == 0 || (r.body.size() >= 6 && r.body[0] == 'g' && r.body[2] == '|'));
                if (r.status != 200 || !whole) ++failed;
                ++served;
            }
        });
    for (int g = 0; g < 4; ++g) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::string name = "g" + std::to_string(g);
        writeAsa(generation(name));
        bool started = false;
        for (int i = 0; i < 200 && !started; ++i) started = fetch(server.url("/page.asp")).body.rfind(name + "|", 0) == 0;
        EXPECT_TRUE(started) << name;
    }
    done = true;
    for (std::thread& t : clients) t.join();
    EXPECT_GT(served, 20);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(logHas("ended g2 "));
    // Removing it restarts the application once more, without events.
    fs::remove(root / "global.asa");
    EXPECT_EQ(fetch(server.url("/page.asp")).body, "|1|1");
    EXPECT_EQ(server.stop(), 0);
    logged = served::readFile(log);
    for (const char* name : {"three", "g0", "g1", "g2", "g3"}) {
        std::regex ended(std::string("ended ") + name + " \\d+");
        EXPECT_EQ(std::distance(std::sregex_iterator(logged.begin(), logged.end(), ended), std::sregex_iterator()), 1)
            << name << "\n" << logged;
    }
    EXPECT_NE(served::readFile(log).find("/global.asa:3:7: error 1023"), std::string::npos);
    fs::remove_all(work);
}

} // namespace
