// A real browser against kanvo serve: headless Chromium loads a page that
// draws and publishes a GIF. The page's own script reports the picture's
// natural size once it decoded (read back through --dump-dom), and a
// screenshot shows the drawn colours where they were drawn. Skipped only
// where Chromium is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/server/served_site.h"
#include "tests/support/png_io.h"

namespace {

namespace fs = std::filesystem;

std::string chromium()
{
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// Runs Chromium on url with extra arguments; its standard output.
std::string runChromium(const std::string& browser, const fs::path& work, const std::string& url,
                        const std::vector<std::string>& extra)
{
    fs::path profile = work / ("profile-" + std::to_string(std::rand()));
    fs::create_directories(profile);
    std::string command = "'" + browser + "' --headless --disable-gpu --disable-quic --no-first-run "
                          "--disable-background-networking --disable-component-update --disable-sync "
                          "--user-data-dir='" + profile.string() + "'";
    if (geteuid() == 0) command += " --no-sandbox"; // Chromium's sandbox refuses to run as root
    for (const std::string& e : extra) command += " '" + e + "'";
    command += " '" + url + "' >'" + (work / "chromium.out").string() + "' 2>'" + (work / "chromium.err").string() + "'";
    int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << served::readFile(work / "chromium.err");
    return served::readFile(work / "chromium.out");
}

TEST(Browser, ChromiumDecodesAndShowsTheServedDrawing)
{
    std::string browser = chromium();
    if (browser.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
    fs::path work = fs::temp_directory_path() / ("kanvo-browser-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::path site = work / "site";
    fs::create_directories(site / "out");
    fs::copy_file(testing_support::sourceDir() / "examples" / "img" / "canvas.gif", site / "canvas.gif");
    // A 64x48 white canvas: red box (4,4)-(28,20), blue box (32,8)-(60,40).
    served::writeFile(site / "draw.asp",
                      "<% Set k = Server.CreateObject(\"Kanvo.ctlKanvo\")\n"
                      "k.kanvLoadImage Server.MapPath(\"canvas.gif\")\n"
                      "k.kanvDrawRect 4, 4, 28, 20, RGB(255, 0, 0), RGB(255, 0, 0), 0\n"
                      "k.kanvDrawRect 32, 8, 60, 40, RGB(0, 0, 255), RGB(0, 0, 255), 0\n"
                      "k.kanvSaveImage Server.MapPath(\"out/drawn.gif\")\nk.kanvClearBuffer %>"
                      "<!DOCTYPE html><html><head><style>body{margin:0;background:#808080}img{display:block}</style>"
                      "</head><body><img id=\"pic\" src=\"out/drawn.gif\" width=\"64\" height=\"48\">"
                      "<p id=\"size\">not decoded</p><script>\n"
                      "var p = document.getElementById('pic');\n"
                      "function show() { document.getElementById('size').textContent = 'natural ' + "
                      "p.naturalWidth + 'x' + p.naturalHeight; }\n"
                      "if (p.complete) show(); else p.onload = show;\n"
                      "</script></body></html>");
    served::Server server(site, {}, work / "stderr");

    std::string dom = runChromium(browser, work, server.url("/draw.asp"), {"--virtual-time-budget=5000", "--dump-dom"});
    EXPECT_NE(dom.find("natural 64x48"), std::string::npos) << dom;

    // The headless window's page area is smaller than the window (its frame
    // takes some): the window is made well larger than the picture.
    fs::path shot = work / "shot.png";
    runChromium(browser, work, server.url("/draw.asp"),
                {"--window-size=320,320", "--force-device-scale-factor=1", "--hide-scrollbars", "--virtual-time-budget=5000",
                 "--screenshot=" + shot.string()});
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(shot.string(), image)) << served::readFile(work / "chromium.err");
    ASSERT_GE(image.width, 64);
    ASSERT_GE(image.height, 48);
    auto near = [](uint32_t actual, uint32_t expected) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 8) return false;
        return true;
    };
    EXPECT_TRUE(near(image.pixel(16, 12), 0xFF0000)) << std::hex << image.pixel(16, 12);
    EXPECT_TRUE(near(image.pixel(46, 24), 0x0000FF)) << std::hex << image.pixel(46, 24);
    EXPECT_TRUE(near(image.pixel(2, 44), 0xFFFFFF)) << std::hex << image.pixel(2, 44);
    EXPECT_TRUE(near(image.pixel(100, 20), 0x808080)) << std::hex << image.pixel(100, 20); // the page, beside the picture
    EXPECT_EQ(server.stop(), 0);
    fs::remove_all(work);
}

} // namespace
