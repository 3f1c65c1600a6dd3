// component_check OUTDIR SAMPLE [CASEDIR]: ctlKanvo's members called directly, the
// same sequence on each platform (scripts/test-windows.sh builds it for Linux
// and for Windows and compares): a loaded picture with every shape, a flood
// fill and lines, a blank picture, the whitening kanvCopyBMP, saves as JPEG,
// GIF and PNG, ReturnPath, the errors a page sees, a name outside ASCII.
// Each step prints one line on standard output and writes its pixels or
// files into OUTDIR (.px as corpus_run writes them: width and height, 32 bits
// each, little-endian, then the pixels top row first), which the script
// compares with the Linux run's: pixels and GIF files exactly, JPEG and PNG
// files byte for byte. Text is drawn in each platform's own fonts, so its
// pixels stay here: the program checks that the measured box holds them.
//
// Given the graphics reference set's folder (tests/golden/gdi), it also
// replays every case through the members, as the Linux replay test does:
// each picture case without text writes its result's 24 bits a pixel as
// OUTDIR/cases/NAME.px, and the cases the set keeps out for want of a
// trustworthy reference (tall curves, which the reference engine draws with
// rows missing) go to OUTDIR/keptout/, which the script reports on but does
// not compare; each case that measures text prints its extents (the script
// maps Wine's faces as the reference set's machine did, so they match).
//
// One line per failed check; the exit status is the number of failures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "component/bstr_text.h"
#include "component/ctl_kanvo.h"
#include "component/surface_view.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/utf8.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_names.h"
#include "platform/picture/picture_file.h"
#include "tests/support/gdi_cases.h"
#include "tests/windows/check.h"

namespace {

std::string folder;

// A BSTR owned here; the members may replace it.
class Text {
public:
    Text() = default; // null, for a result
    explicit Text(std::u16string_view text) : text_(kanvo::newBstr(text)) {}
    explicit Text(const std::string& ascii) : Text(std::u16string(ascii.begin(), ascii.end())) {}
    ~Text() { SysFreeString(text_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR* address() { return &text_; }
    std::string utf8() const { return codepage::toUtf8(kanvo::viewOf(text_)); }

private:
    BSTR text_ = nullptr;
};

std::string code(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
}

void say(const std::string& line) { std::printf("%s\n", line.c_str()); }

struct Canvas {
    ctlKanvo object;

    HRESULT load(const std::string& path)
    {
        Text name(path);
        return object.kanvLoadImage(name.address());
    }
    HRESULT blank(int32_t width, int32_t height, int32_t color) { return object.kanvNewImage(&width, &height, &color); }
    HRESULT line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t thick, int32_t pen)
    {
        return object.kanvDrawLine(&x1, &y1, &x2, &y2, &thick, &pen);
    }
    HRESULT rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow)
    {
        return object.kanvDrawRect(&x1, &y1, &x2, &y2, &pen, &fill, &hollow);
    }
    HRESULT ellipse(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen, int32_t fill, int16_t hollow)
    {
        return object.kanvDrawEllipse(&x1, &y1, &x2, &y2, &pen, &fill, &hollow);
    }
    HRESULT rrect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rw, int16_t rh, int32_t pen, int32_t fill,
                  int16_t hollow)
    {
        return object.kanvDrawRRect(&x1, &y1, &x2, &y2, &rw, &rh, &pen, &fill, &hollow);
    }
    HRESULT pie(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                int32_t pen, int32_t fill, int16_t hollow)
    {
        return object.kanvDrawPie(&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &pen, &fill, &hollow);
    }
    HRESULT arc(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4,
                int32_t pen)
    {
        int32_t fill = 0;
        int16_t hollow = 0;
        return object.kanvDrawArc(&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &pen, &fill, &hollow);
    }
    HRESULT fill(int16_t x, int16_t y, int32_t color, int32_t replace)
    {
        return object.kanvFloodFill(&x, &y, &color, &replace);
    }
    // The save's result and the name it wrote back.
    std::string save(const std::string& name)
    {
        Text path(folder + name);
        HRESULT hr = object.kanvSaveImage(path.address());
        return code(hr) + (path.utf8() == folder + name ? " same name" : " name " + path.utf8());
    }
    std::vector<uint32_t> pixels(int32_t* width, int32_t* height) const
    {
        SurfacePixels s{};
        std::vector<uint32_t> out;
        *width = *height = 0;
        if (!KanvoSurfaceView::pixels(object, &s)) return out;
        *width = s.width, *height = s.height;
        for (int y = 0; y < s.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(s.pixels) +
                                                                size_t(y) * size_t(s.strideBytes));
            out.insert(out.end(), row, row + s.width);
        }
        return out;
    }
    // The surface as OUTDIR/name.px; the line says its size. colorBits
    // keeps the 24 bits of colour only, which the platforms' WHITENESS
    // leaves apart in the fourth byte.
    std::string dump(const std::string& name, uint32_t colorBits = 0xFFFFFFFF) const
    {
        int32_t width, height;
        std::vector<uint32_t> all = pixels(&width, &height);
        for (uint32_t& p : all) p &= colorBits;
        std::ofstream out(folder + name + ".px", std::ios::binary);
        const uint32_t size[2] = {uint32_t(width), uint32_t(height)};
        out.write(reinterpret_cast<const char*>(size), sizeof size);
        out.write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size() * 4));
        return name + ".px " + std::to_string(width) + "x" + std::to_string(height) + (out ? "" : " NOT WRITTEN");
    }
};

void shapes(const std::string& sample)
{
    Canvas c;
    say("load " + code(c.load(sample)));
    HRESULT hr = S_OK;
    auto keep = [&hr](HRESULT step) { hr = FAILED(hr) ? hr : step; };
    keep(c.line(5, 5, 150, 12, 1, 0x0000FF));
    keep(c.line(10, 110, 150, 60, 5, 0xFF0000));
    keep(c.rect(20, 20, 70, 60, 0x000000, 0x00FF00, 0));
    keep(c.rect(24, 24, 40, 40, 0x800080, 0, 1));
    keep(c.ellipse(80, 10, 150, 70, 0x004080, 0xFFFF00, 0));
    keep(c.rrect(10, 70, 70, 112, 20, 15, 0x00FFFF, 0x404040, 0));
    keep(c.pie(80, 70, 150, 115, 150, 92, 115, 70, 0xFF00FF, 0x008000, 0));
    keep(c.arc(2, 2, 60, 60, 60, 30, 30, 2, 0x000080));
    // Inside the filled rectangle, around the hollow one.
    keep(c.fill(60, 50, 0xFF8000, 0x00FF00));
    say("shapes " + code(hr));
    say(c.dump("shapes"));
    say("jpeg " + c.save("shapes.jpg"));
    say("gif " + c.save("shapes.gif"));
    say("png " + c.save("shapes.png"));
    int32_t quality = 90;
    keep(c.object.put_kanvJpegQuality(quality));
    say("jpeg90 " + c.save("shapes90.jpg"));
    // The save's folder becomes the scratch path.
    BSTR scratch = nullptr;
    c.object.get_scratchPath(&scratch);
    check(codepage::toUtf8(kanvo::viewOf(scratch)) == folder, "the save's folder is the scratch path");
    SysFreeString(scratch);
}

void blank()
{
    Canvas c;
    say("new " + code(c.blank(64, 48, 0x0080FF)));
    c.rect(8, 8, 40, 30, 0xFF0000, 0, 1);
    // The outside of the outline, from a corner: its colour is the brush's.
    c.fill(0, 0, 0x00C000, 0x0080FF);
    say(c.dump("blank"));
    say("gif " + c.save("blank.gif"));
    int32_t width = 0, height = 0;
    c.object.get_kanvWidth(&width);
    c.object.get_kanvHeight(&height);
    say("size " + std::to_string(width) + "x" + std::to_string(height));
}

// kanvCopyBMP whitens the top left 100 x 100 with the platform's WHITENESS,
// which sets a 32-bit pixel's fourth byte on Windows: the 24 bits that a save
// keeps are what is compared.
void copyBmp(const std::string& sample)
{
    Canvas c;
    c.load(sample);
    Text in(std::string("in.bmp")), out(std::string("out.bmp"));
    say("copy " + code(c.object.kanvCopyBMP(in.address(), out.address())));
    int32_t width, height;
    std::vector<uint32_t> all = c.pixels(&width, &height);
    bool white = !all.empty();
    for (int y = 0; y < 100 && y < height; ++y)
        for (int x = 0; x < 100 && x < width; ++x)
            white = white && (all[size_t(y) * width + x] & 0xFFFFFF) == 0xFFFFFF;
    check(white, "kanvCopyBMP whitens the top left 100 x 100");
    say("gif " + c.save("copy.gif"));
}

// Text in the platform's fonts: the measured box holds ink, the rest of
// the picture none (transparent mode, no cell painted).
void text()
{
    Canvas c;
    c.blank(240, 80, 0xFFFFFF);
    int16_t mode = 1;
    int32_t color = 0x000000;
    c.object.kanvSetTextMode(&mode);
    c.object.kanvSetTextColor(&color);
    Text words(u"Kanvo \u00e9t\u00e9 123"), face(std::string("Arial"));
    int16_t size = 24, no = 0, x = 12, y = 16;
    int32_t params = 0, width = 0, height = 0;
    HRESULT hr = c.object.kanvTextWidth(words.address(), face.address(), &size, &no, &no, &no, &params, &width);
    if (SUCCEEDED(hr))
        hr = c.object.kanvTextHeight(words.address(), face.address(), &size, &no, &no, &no, &params, &height);
    if (SUCCEEDED(hr)) hr = c.object.kanvDrawText(words.address(), face.address(), &size, &no, &no, &no, &x, &y, &params);
    say("text " + code(hr));
    check(width > 20 && width < 240 - x && height >= size && height < 80 - y, "a measured box that fits the picture");
    // \u00e9 is in the code page: Windows-1252 on Linux, and Wine's.
    check(words.utf8() == "Kanvo \xc3\xa9t\xc3\xa9 123", "the text comes back through the code page unchanged");
    int32_t w, h;
    std::vector<uint32_t> all = c.pixels(&w, &h);
    long inside = 0, outside = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            if ((all[size_t(py) * w + px] & 0xFFFFFF) == 0xFFFFFF) continue;
            bool in = px >= x && px < x + width && py >= y && py < y + height;
            ++(in ? inside : outside);
        }
    check(inside > 50, "the text is drawn inside its measured box");
    check(outside == 0, "no ink outside the measured box");
}

// What a page sees when things go wrong, and a save whose folder is missing,
// which goes to the error log (its first line: the error's number).
void errors(const std::string& sample)
{
    Canvas c;
    say("missing " + code(c.load(folder + "no such file.bmp")));
    say("not a picture " + code(c.load(folder + "shapes.px")));
    c.load(sample);
    say("no folder " + c.save("no such folder/x.jpg"));
    // Wider than a JPEG can be: the converter refuses it and says why in
    // errno (EINVAL), which the save logs as error 481 on both platforms.
    Canvas wide;
    wide.blank(70000, 2, 0x00FF00);
    say("too wide " + wide.save("wide.jpg"));
    std::vector<std::string> numbers;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "logs")) {
        std::ifstream log(entry.path(), std::ios::binary);
        std::string first;
        std::getline(log, first);
        numbers.push_back(first);
        log.close();
        std::filesystem::remove(entry.path());
    }
    std::sort(numbers.begin(), numbers.end());
    std::string logs;
    for (const std::string& number : numbers) logs += " " + number;
    say("logged" + logs);
    for (const std::u16string& name : {std::u16string(u"C:\\site\\images\\a.jpg"), std::u16string(u"a.jpg"),
                                       std::u16string(u"/var/www/b.gif"), std::u16string(40000, u'\\')}) {
        Text full(name), directory;
        HRESULT hr = c.object.ReturnPath(full.address(), directory.address());
        say("ReturnPath " + code(hr) + " [" + directory.utf8() + "]");
    }
}

// A name outside ASCII, saved and loaded back: both go through the system's
// file-name encoding.
void nonAsciiName(const std::string& sample)
{
    Canvas c;
    c.load(sample);
    std::u16string name = codepage::fromUtf8(folder) + u"caf\u00e9.png";
    Text saved(name);
    say("save caf\xc3\xa9.png " + code(c.object.kanvSaveImage(saved.address())));
    Canvas back;
    Text loaded(name);
    say("load caf\xc3\xa9.png " + code(back.object.kanvLoadImage(loaded.address())));
    int32_t w1, h1, w2, h2;
    check(c.pixels(&w1, &h1) == back.pixels(&w2, &h2) && w1 == 160, "the PNG loads back as saved");
}

// The reference cases through the members: the background as a BMP file,
// loaded, then one member per step.
class Replayer : public testing_support::CaseReplayer {
public:
    explicit Replayer(const std::filesystem::path& caseDir) : caseDir_(caseDir) {}

    bool ok = true; // every step as the Linux replay expects it

    void begin(const testing_support::GdiCase& c) override
    {
        std::vector<uint32_t> pixels;
        std::string error;
        const std::string file = folder + "case.bmp";
        int fd = -1;
        bool written = testing_support::backgroundPixels(c, caseDir_, pixels, error) &&
                       files::createNewFile(file.c_str(), &fd) == 0;
        if (written) {
            files::Descriptor bmp(fd);
            written = picture::writeBmp24(fd, c.width, c.height, pixels.data(), c.width * 4) && bmp.close();
        }
        expect(written && canvas.load(file) == S_OK);
        std::filesystem::remove(file);
    }
    void line(int tx1, int ty1, int tx2, int ty2, int thick, uint32_t pen) override
    {
        expect(canvas.line(i16(tx1), i16(ty1), i16(tx2), i16(ty2), i16(thick), i32(pen)) == S_OK);
    }
    void rect(int x1, int y1, int x2, int y2, uint32_t pen, uint32_t fill, int hollow) override
    {
        expect(canvas.rect(i16(x1), i16(y1), i16(x2), i16(y2), i32(pen), i32(fill), i16(hollow)) == S_OK);
    }
    void ellipse(int x1, int y1, int x2, int y2, uint32_t pen, uint32_t fill, int hollow) override
    {
        expect(canvas.ellipse(i16(x1), i16(y1), i16(x2), i16(y2), i32(pen), i32(fill), i16(hollow)) == S_OK);
    }
    void rrect(int x1, int y1, int x2, int y2, int rw, int rh, uint32_t pen, uint32_t fill, int hollow) override
    {
        expect(canvas.rrect(i16(x1), i16(y1), i16(x2), i16(y2), i16(rw), i16(rh), i32(pen), i32(fill), i16(hollow)) ==
               S_OK);
    }
    void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t pen, uint32_t fill,
             int hollow) override
    {
        expect(canvas.pie(i16(x1), i16(y1), i16(x2), i16(y2), i16(x3), i16(y3), i16(x4), i16(y4), i32(pen),
                          i32(fill), i16(hollow)) == S_OK);
    }
    void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t pen, uint32_t fill,
             int hollow) override
    {
        int16_t h = i16(hollow);
        int32_t p = i32(pen), f = i32(fill);
        int16_t a[8] = {i16(x1), i16(y1), i16(x2), i16(y2), i16(x3), i16(y3), i16(x4), i16(y4)};
        expect(canvas.object.kanvDrawArc(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &p, &f, &h) == S_OK);
    }
    void flood(int x, int y, uint32_t fill, uint32_t replace) override
    {
        expect(canvas.fill(i16(x), i16(y), i32(fill), i32(replace)) == S_OK);
    }
    // Every case whitens as its last step, which kanvCopyBMP does too.
    void white() override
    {
        Text in, out;
        expect(canvas.object.kanvCopyBMP(in.address(), out.address()) == S_OK);
    }
    void textColor(uint32_t color) override
    {
        int32_t c = i32(color);
        expect(canvas.object.kanvSetTextColor(&c) == S_OK);
    }
    void bkMode(int mode) override { textMode(mode == 1 ? 1 : 0); }
    void textMode(int mode) override
    {
        int16_t m = i16(mode);
        expect(canvas.object.kanvSetTextMode(&m) == S_OK);
    }
    // The extent, as a line of extents; the strings are 8-bit text in the
    // code page.
    void textExtent(const std::string& font, int size, int italic, int underline, int strikeOut,
                    const std::string& text) override
    {
        Text str(codepage::fromAnsi(text)), face(codepage::fromAnsi(font));
        int16_t sz = i16(size), it = i16(italic), un = i16(underline), so = i16(strikeOut);
        int32_t params = 0, cx = -1, cy = -1;
        HRESULT hw = canvas.object.kanvTextWidth(str.address(), face.address(), &sz, &it, &un, &so, &params, &cx);
        HRESULT hh = canvas.object.kanvTextHeight(str.address(), face.address(), &sz, &it, &un, &so, &params, &cy);
        extents += ' ';
        if (FAILED(hw) || FAILED(hh)) {
            extents += code(FAILED(hw) ? hw : hh);
            return;
        }
        extents += std::to_string(cx);
        extents += 'x';
        extents += std::to_string(cy);
    }
    void textOut(const std::string& font, int size, int italic, int underline, int strikeOut, int tx, int ty,
                 const std::string& text) override
    {
        Text str(codepage::fromAnsi(text)), face(codepage::fromAnsi(font));
        int16_t sz = i16(size), it = i16(italic), un = i16(underline), so = i16(strikeOut), x = i16(tx), y = i16(ty);
        int32_t params = 0;
        HRESULT hr = canvas.object.kanvDrawText(str.address(), face.address(), &sz, &it, &un, &so, &x, &y, &params);
        expect(hr == (size == -32768 ? KANVO_E_OVERFLOW : S_OK));
    }

    Canvas canvas;
    std::string extents; // what textExtent measured, in order

private:
    static int16_t i16(int v) { return static_cast<int16_t>(v); }
    static int32_t i32(uint32_t v) { return static_cast<int32_t>(v); }
    void expect(bool holds) { ok = ok && holds; }
    std::filesystem::path caseDir_;
};

bool hasTextSteps(const testing_support::GdiCase& c)
{
    for (const testing_support::GdiStep& step : c.steps)
        if (step.kind >= testing_support::GdiStepKind::TextColor) return true;
    return false;
}

void replayReferenceCases(const std::filesystem::path& caseDir)
{
    std::vector<testing_support::GdiCase> cases;
    std::string error;
    check(testing_support::parseGdiCases(caseDir / "cases.txt", cases, error) && cases.size() > 1000,
          "the reference cases parse");
    const auto keptOut = testing_support::casesKeptOut(caseDir);
    std::filesystem::create_directories(folder + "cases");
    std::filesystem::create_directories(folder + "keptout");
    int compared = 0, keptAside = 0, failed = 0;
    for (const testing_support::GdiCase& c : cases) {
        Replayer replayer(caseDir);
        testing_support::replayCase(c, replayer);
        if (!replayer.extents.empty()) say("extents " + c.name + replayer.extents);
        // Text is drawn by each platform's own rasteriser: its pixels are
        // not compared, its extents are.
        if (!c.hasImage || hasTextSteps(c)) continue;
        bool kept = keptOut.count(c.name) > 0;
        replayer.canvas.dump((kept ? "keptout/" : "cases/") + c.name, 0x00FFFFFF);
        ++(kept ? keptAside : compared);
        if (!replayer.ok) {
            std::printf("FAILED: a member refused a step of %s\n", c.name.c_str());
            ++failed;
        }
    }
    check(failed == 0, "every step of every reference case succeeds");
    say("replayed " + std::to_string(compared) + " reference cases, " + std::to_string(keptAside) + " kept out");
}

void setErrorFolder(const std::string& logs)
{
#ifdef _WIN32
    _putenv_s("KANVO_ERROR_DIR", logs.c_str());
#else
    setenv("KANVO_ERROR_DIR", logs.c_str(), 1);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: component_check OUTDIR SAMPLE [CASEDIR]\n");
        return 2;
    }
#ifdef _WIN32
    CoInitialize(nullptr); // the thread's error information
#endif
    folder = std::string(argv[1]) + "/";
    const std::string sample = argv[2];
    std::filesystem::create_directories(folder + "logs");
    setErrorFolder(folder + "logs");
    shapes(sample);
    blank();
    copyBmp(sample);
    text();
    errors(sample);
    nonAsciiName(sample);
    if (argc == 4) replayReferenceCases(argv[3]);
    std::filesystem::remove(folder + "logs");
    return reportChecks("component_check");
}
