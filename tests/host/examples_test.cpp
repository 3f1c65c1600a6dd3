// The example pages and the road of one request, run as a user runs them:
// build/bin/kanvo as a separate process, against the real libkanvo.so in the
// build tree, with a private registry folder. Each picture a page publishes
// is checked: format signature, size, and pixels (exactly for the GIF made
// from a drawing, approximately for JPEG).
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace fs = std::filesystem;
using testing_support::binaryDir;
using testing_support::sourceDir;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

bool decodeGif(const fs::path& path, Picture& out)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        out.width = image.ImageDesc.Width;
        out.height = image.ImageDesc.Height;
        out.pixels.resize(size_t(out.width) * out.height);
        for (size_t i = 0; ok && i < out.pixels.size(); ++i) {
            int index = image.RasterBits[i];
            if (!map || index >= map->ColorCount) ok = false;
            else {
                const GifColorType& c = map->Colors[index];
                out.pixels[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

bool decodeJpeg(const fs::path& path, Picture& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.pixels.resize(size_t(out.width) * out.height);
    std::vector<JSAMPLE> row(size_t(out.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * out.width + x] =
                uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return true;
}

bool near(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance) return false;
    return true;
}

class ExamplesTest : public testing::Test {
protected:
    fs::path work;

    void SetUp() override
    {
        work = fs::temp_directory_path() /
               ("kanvo-host-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work / "registry");
        // The examples run from a copy, so that what they publish in out/
        // beside them lands in the test's own folder.
        fs::create_directories(work / "site");
        fs::copy(sourceDir() / "examples", work / "site", fs::copy_options::recursive);
        fs::remove_all(work / "site" / "out");
        fs::create_directories(work / "site" / "out");
        fs::create_directories(work / "logs");
    }
    void TearDown() override { fs::remove_all(work); }

    // Runs build/bin/kanvo with arguments (each single-quoted).
    Outcome kanvo(const std::vector<std::string>& args)
    {
        std::string command = "KANVO_REGISTRY='" + (work / "registry").string() + "' KANVO_ERROR_DIR='" +
                              (work / "logs").string() + "' '" + (binaryDir() / "bin" / "kanvo").string() + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (work / "stdout").string() + "' 2>'" + (work / "stderr").string() + "'";
        Outcome r;
        int status = std::system(command.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(work / "stdout");
        r.err = readFile(work / "stderr");
        return r;
    }

    Outcome page(const std::string& name, std::string query = {})
    {
        return kanvo({"run", (work / "site" / name).string(), "--query", query});
    }

    fs::path script(const std::string& name, const std::string& text)
    {
        fs::path path = work / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ExamplesTest, RoadOfOneRequestPublishesTheLogoWithARedLine)
{
    Outcome r = page("road.asp");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    fs::path jpeg = work / "site" / "out" / "logo2.jpg";
    // The picture's address is a URL beside the page, for the server to send.
    EXPECT_NE(r.out.find("<img src=\"out/logo2.jpg\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Kanvo 110 drew on"), std::string::npos) << r.out;
    std::string bytes = readFile(jpeg);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    Picture p;
    ASSERT_TRUE(decodeJpeg(jpeg, p));
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 80);
    // On the line from (10,10) to (100,60): red; away from it the logo's blue.
    EXPECT_TRUE(near(p.at(55, 35), 0xFF0000, 80)) << std::hex << p.at(55, 35);
    EXPECT_TRUE(near(p.at(150, 70), 0x1D4E89, 24)) << std::hex << p.at(150, 70);
    // Nothing is left behind in the output folder but the picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "site" / "out"), fs::directory_iterator()), 1);
}

TEST_F(ExamplesTest, GifFromADrawingDecodesToTheExactShapes)
{
    Outcome r = page("drawing.vbs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Picture p;
    ASSERT_TRUE(decodeGif(work / "site" / "out" / "drawing.gif", p));
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    auto expected = [](int x, int y) -> uint32_t {
        auto in = [&](int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
        auto frame = [&](int l, int t, int r, int b) { return in(l, t, r, b) && !in(l + 1, t + 1, r - 1, b - 1); };
        if (in(4, 4, 28, 20)) return 0xFF0000;
        if (frame(32, 8, 60, 40)) return 0x0000FF;
        if (in(32, 8, 60, 40)) return 0x00FF00;
        if (frame(6, 24, 26, 42)) return 0x000000;
        if (in(6, 24, 26, 42)) return 0xFFFF00;
        if (y == 46) return 0x000000;
        return 0xFFFFFF;
    };
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != expected(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y) << " not "
                              << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ExamplesTest, HitCounterShowsTheNextCount)
{
    Outcome r = page("counter.asp", "hits=41");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("alt=\"42\""), std::string::npos) << r.out;
    Picture p;
    ASSERT_TRUE(decodeGif(work / "site" / "out" / "counter.gif", p));
    EXPECT_EQ(p.width, 132);
    EXPECT_EQ(p.height, 32);
    // Tile interiors are black, with green digit strokes somewhere in the last tile ("2").
    EXPECT_EQ(p.at(3 + 5 * 21 + 2, 16), 0x000000u);
    bool green = false;
    for (int y = 4; y < 30; ++y)
        for (int x = 3 + 5 * 21; x < 3 + 6 * 21; ++x) green |= (p.at(x, y) >> 8 & 0xFF) > 160;
    EXPECT_TRUE(green);

    // Counts that six tiles cannot show start again at 0; text that is no
    // number gives the page's own start.
    const std::pair<const char*, const char*> odd[] = {
        {"hits=999999", "alt=\"0\""}, {"hits=-5", "alt=\"0\""}, {"hits=1e10", "alt=\"0\""},
        {"hits=2.7", "alt=\"3\""}, {"hits=lots", "alt=\"1235\""}};
    for (const auto& [query, alt] : odd) {
        Outcome o = page("counter.asp", query);
        EXPECT_EQ(o.exitCode, 0) << query << ": " << o.err;
        EXPECT_NE(o.out.find(alt), std::string::npos) << query << ": " << o.out;
    }
}

TEST_F(ExamplesTest, ButtonIsAsWideAsItsMeasuredLabel)
{
    Outcome shortLabel = page("button.asp", "label=OK");
    Outcome longLabel = page("button.asp", "label=Order+now+please");
    ASSERT_EQ(shortLabel.exitCode, 0) << shortLabel.err;
    ASSERT_EQ(longLabel.exitCode, 0) << longLabel.err;
    std::regex sizes("label (\\d+)x(\\d+), button (\\d+) wide at (\\d+)");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(shortLabel.out, a, sizes)) << shortLabel.out;
    ASSERT_TRUE(std::regex_search(longLabel.out, b, sizes)) << longLabel.out;
    int shortWidth = std::stoi(a[1]), longWidth = std::stoi(b[1]);
    EXPECT_GT(shortWidth, 10);
    EXPECT_GT(longWidth, 2 * shortWidth);
    EXPECT_EQ(std::stoi(a[3]), shortWidth + 28);
    EXPECT_GT(std::stoi(a[2]), 15);
    Picture p;
    ASSERT_TRUE(decodeJpeg(work / "site" / "out" / "button.jpg", p));
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 48);
    // The button's blue just inside its left edge; the strip's grey outside it.
    int left = std::stoi(b[4]);
    EXPECT_TRUE(near(p.at(left + 4, 24), 0x2864C8, 40)) << std::hex << p.at(left + 4, 24);
    EXPECT_TRUE(near(p.at(left - 4, 24), 0xE8EEF5, 16)) << std::hex << p.at(left - 4, 24);
}

TEST_F(ExamplesTest, PieChartWithLabels)
{
    Outcome r = page("pie.asp");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Rent 40% at"), std::string::npos) << r.out;
    Picture p;
    ASSERT_TRUE(decodeGif(work / "site" / "out" / "pie.gif", p));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    // Each slice's middle, halfway out, has its colour (0x00BBGGRR in the page, RGB here).
    struct Probe { double middlePercent; uint32_t rgb; };
    const Probe probes[] = {{20, 0xDC3C3C}, {52.5, 0x3CA03C}, {75, 0x3C5ADC}, {92.5, 0xF0BE28}};
    for (const Probe& probe : probes) {
        double a = probe.middlePercent * 2 * 3.14159265358979 / 100;
        int x = int(160 + 35 * std::cos(a)), y = int(100 - 35 * std::sin(a));
        EXPECT_TRUE(near(p.at(x, y), probe.rgb, 24)) << probe.middlePercent << ": " << std::hex << p.at(x, y);
    }
}

TEST_F(ExamplesTest, BarChartFromTheQueryThroughAnIncludedClass)
{
    Outcome r = page("bars.asp", "values=3,7,2,9");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("alt=\"3, 7, 2, 9\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<tr><td>7.0</td><td>33%</td></tr>"), std::string::npos) << r.out;
    Picture p;
    ASSERT_TRUE(decodeGif(work / "site" / "out" / "bars.gif", p));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    // Four slots of 70 pixels from x = 20; bars as tall as their share of
    // the largest (9) of the 152 pixels above the axis at y = 176.
    const uint32_t colours[] = {0xDC3C3C, 0x3CA03C, 0x3C5ADC, 0xF0BE28};
    const int values[] = {3, 7, 2, 9};
    for (int i = 0; i < 4; ++i) {
        int x = 20 + 70 * i + 35, height = int(std::lround(152.0 * values[i] / 9));
        EXPECT_TRUE(near(p.at(x, 176 - height / 2), colours[i], 24)) << i << ": " << std::hex << p.at(x, 176 - height / 2);
        EXPECT_TRUE(near(p.at(x, 176 - height - 20), 0xFFFFFF, 8)) << i << ": above the bar and its label";
    }

    // A value that is no number stops the page at the line of the included class.
    r = page("bars.asp", "values=3,x");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("inc/bar_chart.inc:30:45: error 5: not a number: 'x'"), std::string::npos) << r.err;
}

// The first quantisation table's first value: 16 scaled by the quality
// (8 at libjpeg's default 75, 3 at 90); -1 when the file has none.
int firstQuantizer(const std::string& jpeg)
{
    size_t at = jpeg.find("\xFF\xDB");
    return at == std::string::npos || at + 5 >= jpeg.size() ? -1 : uint8_t(jpeg[at + 5]);
}

TEST_F(ExamplesTest, WatermarkFitsThePhotosOwnSize)
{
    Outcome r = page("watermark.asp");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("photo (\\d+)x(\\d+), mark (\\d+)x(\\d+) from y (\\d+)"))) << r.out;
    Picture photo, marked;
    ASSERT_TRUE(decodeJpeg(sourceDir() / "examples" / "img" / "photo.jpg", photo));
    EXPECT_EQ(std::stoi(m[1]), photo.width) << "the size read back is the photo's";
    EXPECT_EQ(std::stoi(m[2]), photo.height);
    fs::path out = work / "site" / "out" / "watermark.jpg";
    ASSERT_TRUE(decodeJpeg(out, marked));
    ASSERT_EQ(marked.width, photo.width);
    ASSERT_EQ(marked.height, photo.height);
    EXPECT_EQ(firstQuantizer(readFile(out)), 3) << "saved at quality 90";

    // The band: dark, with yellow ink of the mark and no white text box.
    int markWidth = std::stoi(m[3]), bandTop = std::stoi(m[5]);
    EXPECT_TRUE(near(marked.at(4, marked.height - 3), 0x181820, 24));
    int yellow = 0, white = 0;
    for (int y = bandTop + 1; y < marked.height - 1; ++y)
        for (int x = marked.width - markWidth - 10; x < marked.width - 10; ++x) {
            yellow += near(marked.at(x, y), 0xFFD640, 60);
            white += near(marked.at(x, y), 0xFFFFFF, 40);
        }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(white, 0);
    // Above the band the photo is as it was, up to the JPEG round trip.
    EXPECT_TRUE(near(marked.at(40, 40), photo.at(40, 40), 24));
}

TEST_F(ExamplesTest, LaterMembersFromAScript)
{
    fs::path members = script("members.vbs",
        "On Error Resume Next\n"
        "Set k = CreateObject(\"Kanvo.ctlKanvo\")\n"
        "Response.Write TypeName(k) & \" \" & k.kanvWidth & \"x\" & k.kanvHeight & \"|\"\n"
        "k.kanvNewImage 0, 10, 0\n"
        "Response.Write Err.Number & \" \" & Err.Description & \"|\" : Err.Clear\n"
        "k.kanvNewImage 40, 30, RGB(255, 0, 0)\n"
        "Response.Write k.kanvWidth & \"x\" & k.kanvHeight & \"|\"\n"
        "Response.Write k.kanvFontWeight & \" \" & k.kanvTextBackColor & \" \" & k.kanvJpegQuality & \"|\"\n"
        "k.kanvFontWeight = 1001 : Response.Write Err.Number & \"|\" : Err.Clear\n"
        "k.kanvFontWeight = 700 : Response.Write k.kanvFontWeight & \"|\"\n"
        "k.kanvTextBackColor = RGB(0, 0, 255) : Response.Write k.kanvTextBackColor & \"|\"\n"
        "k.kanvJpegQuality = 101 : Response.Write Err.Number & \"|\" : Err.Clear\n"
        "k.kanvJpegQuality = 90 : Response.Write k.kanvJpegQuality & \"|\"\n"
        "k.kanvWidth = 5 : Response.Write Err.Number & \"|\" : Err.Clear\n"
        "k.kanvSaveImage \"" + (work / "site" / "out" / "red.png").string() + "\"\n"
        "k.kanvSaveImage \"" + (work / "site" / "out" / "red.JPEG").string() + "\"\n"
        "k.kanvClearBuffer\n"
        "Response.Write k.kanvWidth & \" \" & k.kanvFontWeight & \" \" & k.kanvJpegQuality & \" \" & Err.Number\n");
    Outcome r = kanvo({"run", members.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // TypeName: the default interface's type-info name, _ctlKanvo2, without
    // its underscore. 438: a read-only property has no put.
    EXPECT_EQ(r.out, "ctlKanvo2 0x0|5 Invalid procedure call or argument|40x30|0 16777215 75|5|700|16711680|5|90|438|0 0 90 0");
    EXPECT_EQ(readFile(work / "site" / "out" / "red.png").substr(0, 4), "\x89PNG");
    Picture red;
    ASSERT_TRUE(decodeJpeg(work / "site" / "out" / "red.JPEG", red));
    EXPECT_EQ(red.width, 40);
    EXPECT_TRUE(near(red.at(20, 15), 0xFF0000, 8));
    EXPECT_EQ(firstQuantizer(readFile(work / "site" / "out" / "red.JPEG")), 3);

    // Without On Error Resume Next the error stops the script at its line.
    fs::path failing = script("failing.vbs", "Set k = CreateObject(\"Kanvo.ctlKanvo\")\nk.kanvJpegQuality = 0\n");
    r = kanvo({"run", failing.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("failing\\.vbs:2:\\d+: error 5: Invalid procedure call"))) << r.err;
}

TEST_F(ExamplesTest, HostObjectsNeedNoRegistration)
{
    fs::path page = script("objects.asp", "<% Set d = Server.CreateObject(\"Scripting.Dictionary\")\nd(\"a\") = 1\n"
                                          "Set r = CreateObject(\"vbscript.regexp\")\n"
                                          "Response.Write d.Count & TypeName(d) & TypeName(r) %>");
    Outcome r = kanvo({"run", page.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1DictionaryIRegExp2");
}

TEST_F(ExamplesTest, MissingOrBrokenPictureReportsTheComponentsErrorWithTheLine)
{
    std::ofstream(work / "broken.gif", std::ios::binary) << "GIF89a\x10\x00garbage";
    fs::path missing = script("missing.vbs", "Set k = CreateObject(\"Kanvo.ctlKanvo\")\n\nk.kanvLoadImage \"" +
                                                  (work / "nope.gif").string() + "\"\n");
    Outcome r = kanvo({"run", missing.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("missing\\.vbs:3:3: error 53: \\S"))) << r.err;

    fs::path broken = script("broken.asp", "<html>\n<% Set k = Server.CreateObject(\"Kanvo.ctlKanvo\")\n"
                                           "   k.kanvLoadImage Server.MapPath(\"broken.gif\") %>\n</html>");
    r = kanvo({"run", broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "<html>\n");
    EXPECT_TRUE(std::regex_search(r.err, std::regex("broken\\.asp:3:6: error 481: \\S"))) << r.err;

    // Taken by On Error Resume Next, the same error shows in Err.
    fs::path handled = script("handled.vbs", "On Error Resume Next\nSet k = CreateObject(\"Kanvo.ctlKanvo\")\n"
                                             "k.kanvLoadImage \"/nonexistent/x.gif\"\n"
                                             "Response.Write Err.Number & \" \" & (Len(Err.Description) > 0)");
    r = kanvo({"run", handled.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "53 True");
}

TEST_F(ExamplesTest, ByReferenceTextComesBackFromTheComponent)
{
    // kanvTextWidth writes outStr back through the code page: a character it
    // cannot hold comes back as "?" in the script's own variable.
    fs::path page = script("byref.vbs", "Set k = CreateObject(\"Kanvo.ctlKanvo\")\n"
                                        "k.kanvLoadImage \"" + (sourceDir() / "examples/img/canvas.gif").string() +
                                            "\"\ns = \"a\xe2\x82\xac\xe4\xb8\xad\"\n"
                                            "w = k.kanvTextWidth(s, \"Arial\", 12, 0, 0, 0, 0)\n"
                                            "Response.Write s & \" \" & (w > 0) & \" \" & k.ReturnPath(\"/a/b/c.jpg\")");
    Outcome r = kanvo({"run", page.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a\xe2\x82\xac? True /a/b/");
}

TEST_F(ExamplesTest, RegistrationAndCommands)
{
    Outcome version = kanvo({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("FileVersion: 1.01.0038"), std::string::npos) << version.out;

    Outcome registered = kanvo({"register"});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    EXPECT_TRUE(fs::exists(work / "registry")) << registered.out;
    EXPECT_FALSE(fs::is_empty(work / "registry"));
    Outcome r = page("drawing.vbs");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(work / "site" / "out" / "drawing.gif"));
    // A NUL ends no name: the registered name followed by more is not it.
    fs::path cut = script("cut.vbs", "Set x = CreateObject(\"Kanvo.ctlKanvo\" & Chr(0) & \"x\")");
    r = kanvo({"run", cut.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(":1:9: error 429: "), std::string::npos) << r.err;
    EXPECT_EQ(kanvo({"unregister"}).exitCode, 0);

    fs::path other = script("other.vbs", "Set x = CreateObject(\"Not.Registered\")");
    r = kanvo({"run", other.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, other.string() + ":1:9: error 429: ActiveX component can't create object: 'Not.Registered'\n");

    EXPECT_EQ(kanvo({"run"}).exitCode, 2);
    EXPECT_EQ(kanvo({"run", (work / "absent.asp").string()}).exitCode, 2);
    // An endless page is refused before it is read whole.
    Outcome endless = kanvo({"run", "/dev/zero"});
    EXPECT_EQ(endless.exitCode, 2);
    EXPECT_NE(endless.err.find("larger than"), std::string::npos) << endless.err;
}

TEST_F(ExamplesTest, RunTakesAPostedFormAndHasTheServersObjects)
{
    fs::path page = script("form.asp", "<% Session(\"n\") = Session(\"n\") + 1\nApplication(\"a\") = \"app\"\n"
                                       "Response.Write Request.Form(\"c\") & \"|\" & Request(\"c\") & \"|\" & "
                                       "Request.ServerVariables(\"REQUEST_METHOD\") & \"|\" & Request.TotalBytes & "
                                       "\"|\" & Request.QueryString(\"q\") & \"|\" & Session(\"n\") & Application(\"a\") %>");
    Outcome r = kanvo({"run", page.string(), "--form", "c=a+b%21", "--query", "q=1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a b!|a b!|POST|8|1|1app");
    Outcome get = kanvo({"run", page.string()});
    EXPECT_EQ(get.out, "||GET|0||1app");
}

// The byte functions take BinaryRead's array of bytes as its bytes, as the
// upload parsers of real pages use them.
TEST_F(ExamplesTest, ByteFunctionsReadTheBodysBytes)
{
    fs::path page = script("bytes.asp", "<% b = Request.BinaryRead(Request.TotalBytes)\n"
                                        "Response.Write LenB(b) & \"|\" & AscB(MidB(b, 2, 1)) & \"|\" & "
                                        "InStrB(b, ChrB(99)) & \"|\" & LenB(MidB(b, 2)) %>");
    Outcome r = kanvo({"run", page.string(), "--form", "abc"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "3|98|3|2");
}

TEST_F(ExamplesTest, OutputGoesToTheOutFile)
{
    fs::path page = script("hello.asp", "<p><%= 6 * 7 %></p>");
    Outcome r = kanvo({"run", page.string(), "--out", (work / "page.html").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(work / "page.html"), "<p>42</p>");
}

} // namespace

// A script file gets WScript as the console script host gives it: the words
// after its name as arguments, Quit's code as the exit status, StdErr on
// standard error; a server page does not.
TEST_F(ExamplesTest, ScriptFileHasTheScriptHostsObject)
{
    fs::path vbs = script("host.vbs", "Dim a, s\n"
                                      "For Each a In WScript.Arguments: s = s & \"[\" & a & \"]\": Next\n"
                                      "WScript.Echo s, WScript.Arguments.Count, WScript.Arguments(1)\n"
                                      "WScript.Echo WScript.Arguments.Named(\"k\"), WScript.Arguments.Named.Exists(\"FLAG\"),"
                                      " WScript.Arguments.Unnamed.Count, WScript.Arguments.Unnamed(1)\n"
                                      "WScript.StdErr.Write TypeName(WScript.CreateObject(\"Scripting.Dictionary\"))\n"
                                      "WScript.Echo WScript.ScriptName, WScript.ScriptFullName = \"" +
                                          (work / "host.vbs").string() +
                                          "\"\n"
                                          "WScript.Quit 3\n"
                                          "WScript.Echo \"never\"");
    Outcome r = kanvo({"run", vbs.string(), "one", "/k:v w", "/flag", "--", "--out"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "[one][/k:v w][/flag][--out] 4 /k:v w\r\nv w -1 2 --out\r\nhost.vbs -1\r\n");
    EXPECT_EQ(r.err, "Dictionary");

    fs::path quit = script("quit.vbs", "WScript.Quit");
    EXPECT_EQ(kanvo({"run", quit.string()}).exitCode, 0);
    fs::path asp = script("host.asp", "<% WScript.Echo 1 %>");
    r = kanvo({"run", asp.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(":1:4: error 424: Object required: 'WScript'"), std::string::npos) << r.err;
    EXPECT_EQ(kanvo({"run", asp.string(), "an argument"}).exitCode, 2);
}
