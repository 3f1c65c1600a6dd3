// component_check OUTDIR SAMPLE: ctlKanvo's members called directly, the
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
// One line per failed check; the exit status is the number of failures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "component/bstr_text.h"
#include "component/ctl_kanvo.h"
#include "component/surface_view.h"
#include "platform/codepage/utf8.h"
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
    // The surface as OUTDIR/name.px; the line says its size.
    std::string dump(const std::string& name) const
    {
        int32_t width, height;
        std::vector<uint32_t> all = pixels(&width, &height);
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
        for (int x = 0; x < 100 && x < width; ++x) white = white && (all[size_t(y) * width + x] & 0xFFFFFF) == 0xFFFFFF;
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
    std::string logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "logs")) {
        std::ifstream log(entry.path(), std::ios::binary);
        std::string first;
        std::getline(log, first);
        logs += " " + first;
        log.close();
        std::filesystem::remove(entry.path());
    }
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: component_check OUTDIR SAMPLE\n");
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
    std::filesystem::remove(folder + "logs");
    return reportChecks("component_check");
}
