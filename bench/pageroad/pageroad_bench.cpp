/*
 * The road of one request, side by side in one run: the page-road list
 * through ctlKanvo (load, every call, save as JPEG through the temporary
 * BMP file and the converter), through libgd doing the same work, and the
 * floor (decode the GIF, write the JPEG, nothing drawn). Prints the median
 * of the rounds for each, the temporary file's share of Kanvo's time, and
 * the cost of one kanvDrawText and one kanvTextWidth call beside Cairo's and
 * libgd's text drawing of the same string.
 *
 *   pageroad_bench [--rounds N] [--keep DIR] [LIST]
 *
 * --keep writes the three JPEG files into DIR and leaves them there, to be
 * looked at side by side.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gd.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/pageroad/drawing_list.h"
#include "bench/pageroad/text_peers.h"
#include "component/ctl_kanvo.h"
#include "component/surface_view.h"
#include "platform/picture/picture_file.h"

namespace {

using Clock = std::chrono::steady_clock;

class Bstr {
public:
    explicit Bstr(const std::string& text)
    {
        std::u16string wide(text.begin(), text.end());
        text_ = SysAllocStringLen(wide.data(), UINT(wide.size()));
    }
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* address() { return &text_; }

private:
    BSTR text_;
};

bool parseList(const std::filesystem::path& file, DrawingList& list, std::vector<DrawCall>& calls)
{
    std::ifstream in(file);
    if (!in) return false;
    int32_t textColor = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string op;
        words >> op;
        DrawCall call{};
        auto numbers = [&](int count) {
            for (int i = 0; i < count; ++i) {
                std::string word;
                words >> word;
                call.n[i] = int32_t(std::stoll(word, nullptr, 0));
            }
        };
        if (op == "canvas") {
            words >> list.width >> list.height;
            continue;
        } else if (op == "image") {
            std::string name;
            words >> name;
            std::snprintf(list.image, sizeof list.image, "%s", name.c_str());
            continue;
        } else if (op == "save") {
            std::string name;
            words >> name;
            std::snprintf(list.save, sizeof list.save, "%s", name.c_str());
            continue;
        } else if (op == "textmode") {
            call.kind = CALL_TEXTMODE, numbers(1);
        } else if (op == "fill") {
            call.kind = CALL_FILL, numbers(4);
        } else if (op == "line") {
            call.kind = CALL_LINE, numbers(6);
        } else if (op == "rect") {
            call.kind = CALL_RECT, numbers(7);
        } else if (op == "ellipse") {
            call.kind = CALL_ELLIPSE, numbers(7);
        } else if (op == "rrect") {
            call.kind = CALL_RRECT, numbers(9);
        } else if (op == "pie") {
            call.kind = CALL_PIE, numbers(11);
        } else if (op == "textcolor") {
            call.kind = CALL_TEXTCOLOR, numbers(1);
            textColor = call.n[0];
        } else if (op == "text") {
            call.kind = CALL_TEXT, numbers(6);
            call.n[10] = textColor;
            std::string rest;
            std::getline(words, rest);
            rest.erase(0, rest.find_first_not_of(' '));
            size_t bar = rest.find('|');
            if (bar == std::string::npos) return false;
            std::snprintf(call.font, sizeof call.font, "%s", rest.substr(0, bar).c_str());
            std::snprintf(call.text, sizeof call.text, "%s", rest.substr(bar + 1).c_str());
        } else {
            std::fprintf(stderr, "unknown call: %s\n", line.c_str());
            return false;
        }
        calls.push_back(call);
    }
    list.calls = calls.data();
    list.count = calls.size();
    return true;
}

void drawThroughKanvo(ctlKanvo& k, const DrawingList& list)
{
    for (size_t i = 0; i < list.count; ++i) {
        const DrawCall& c = list.calls[i];
        int16_t s[11];
        for (int j = 0; j < 11; ++j) s[j] = int16_t(c.n[j]);
        int32_t l[11];
        std::copy(c.n, c.n + 11, l);
        switch (c.kind) {
        case CALL_TEXTMODE:
            k.kanvSetTextMode(&s[0]);
            break;
        case CALL_FILL:
            k.kanvFloodFill(&s[0], &s[1], &l[2], &l[3]);
            break;
        case CALL_LINE:
            k.kanvDrawLine(&s[0], &s[1], &s[2], &s[3], &s[4], &l[5]);
            break;
        case CALL_RECT:
            k.kanvDrawRect(&s[0], &s[1], &s[2], &s[3], &l[4], &l[5], &s[6]);
            break;
        case CALL_ELLIPSE:
            k.kanvDrawEllipse(&s[0], &s[1], &s[2], &s[3], &l[4], &l[5], &s[6]);
            break;
        case CALL_RRECT:
            k.kanvDrawRRect(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &l[6], &l[7], &s[8]);
            break;
        case CALL_PIE:
            k.kanvDrawPie(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &l[8], &l[9], &s[10]);
            break;
        case CALL_TEXTCOLOR:
            k.kanvSetTextColor(&l[0]);
            break;
        case CALL_TEXT: {
            Bstr text(c.text), font(c.font);
            int32_t params = 0;
            k.kanvDrawText(text.address(), font.address(), &s[2], &s[3], &s[4], &s[5], &s[0], &s[1], &params);
            break;
        }
        }
    }
}

double secondsOf(const std::function<void()>& work)
{
    Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The temporary file on its own: the surface written as a BMP file, read
// back whole (as the converter reads it) and deleted.
void temporaryFileRoundTrip(const ctlKanvo& k, const std::string& path)
{
    SurfacePixels surface{};
    if (!KanvoSurfaceView::pixels(k, &surface)) return;
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    picture::writeBmp24(fd, surface.width, surface.height, surface.pixels, surface.strideBytes);
    ::close(fd);
    std::vector<char> buffer(size_t(surface.width) * surface.height * 3 + 4096);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 11;
    std::string keep;
    std::filesystem::path listFile = std::filesystem::path(KANVO_PAGEROAD_DIR) / "pageroad.list";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
        else listFile = argv[i];
    }
    DrawingList list{};
    std::vector<DrawCall> calls;
    if (!parseList(listFile, list, calls)) {
        std::fprintf(stderr, "cannot read %s\n", listFile.c_str());
        return 1;
    }
    std::string gif = (listFile.parent_path() / list.image).string();
    std::filesystem::path outDir = keep.empty() ? std::filesystem::temp_directory_path() /
                                                      ("kanvo_pageroad_" + std::to_string(getpid()))
                                                : std::filesystem::path(keep);
    std::filesystem::create_directories(outDir);
    std::string kanvoOut = (outDir / "kanvo.jpg").string(), gdOut = (outDir / "gd.jpg").string(),
                floorOut = (outDir / "floor.jpg").string(), tempBmp = (outDir / "temporary.bmp").string();
    gdFTUseFontConfig(1);

    std::vector<double> kanvo, kanvoSave, temporary, gd, floor;
    for (int round = 0; round < rounds; ++round) {
        floor.push_back(secondsOf([&] { gdRunFloor(gif.c_str(), floorOut.c_str()); }));
        gd.push_back(secondsOf([&] { gdRunList(&list, gif.c_str(), gdOut.c_str()); }));
        double saveTime = 0;
        ctlKanvo k;
        kanvo.push_back(secondsOf([&] {
            Bstr image(gif);
            k.kanvLoadImage(image.address());
            drawThroughKanvo(k, list);
            Bstr out(kanvoOut);
            saveTime = secondsOf([&] { k.kanvSaveImage(out.address()); });
        }));
        kanvoSave.push_back(saveTime);
        temporary.push_back(secondsOf([&] { temporaryFileRoundTrip(k, tempBmp); }));
        k.kanvClearBuffer();
    }
    if (!std::filesystem::exists(kanvoOut) || !std::filesystem::exists(gdOut)) {
        std::fprintf(stderr, "a run wrote no JPEG (is libKANVjpeg.so beside the program's libraries?)\n");
        return 1;
    }

    double f = median(floor), g = median(gd), kv = median(kanvo);
    std::printf("Page road: %s (%dx%d, %zu calls), median of %d rounds\n", list.image, list.width, list.height,
                list.count, rounds);
    std::printf("%-46s %10s %10s %10s\n", "run", "ms", "x floor", "x libgd");
    std::printf("%-46s %10.2f %10.2f %10.2f\n", "floor: decode GIF + write JPEG (libgd)", f * 1e3, 1.0, f / g);
    std::printf("%-46s %10.2f %10.2f %10.2f\n", "libgd: the list + gdImageJpeg q75", g * 1e3, g / f, 1.0);
    std::printf("%-46s %10.2f %10.2f %10.2f\n", "Kanvo: load + the list + kanvSaveImage", kv * 1e3, kv / f, kv / g);
    std::printf("%-46s %10.2f %10.2f %10.2f\n", "  of which kanvSaveImage", median(kanvoSave) * 1e3,
                median(kanvoSave) / f, median(kanvoSave) / g);
    double t = median(temporary);
    std::printf("%-46s %10.2f %9.1f%% of Kanvo\n", "  temporary BMP: write + read + delete", t * 1e3, 100.0 * t / kv);

    // One text call, as the page makes them: a new font each time.
    ctlKanvo k;
    Bstr image(gif);
    k.kanvLoadImage(image.address());
    int16_t mode = 1;
    k.kanvSetTextMode(&mode);
    const std::string twenty = "Visitors today: 2024"; // 20 characters
    constexpr int kCalls = 2000;
    std::vector<double> drawPer, widthPer;
    for (int round = 0; round < rounds; ++round) {
        drawPer.push_back(secondsOf([&] {
            for (int i = 0; i < kCalls; ++i) {
                Bstr text(twenty), font("Arial");
                int16_t size = int16_t(12 + i % 13), off = 0, tx = int16_t(i % 600), ty = int16_t(i % 500);
                int32_t params = 0;
                k.kanvDrawText(text.address(), font.address(), &size, &off, &off, &off, &tx, &ty, &params);
            }
        }) / kCalls);
        widthPer.push_back(secondsOf([&] {
            for (int i = 0; i < kCalls; ++i) {
                Bstr text(twenty), font("Arial");
                int16_t size = int16_t(12 + i % 13), off = 0;
                int32_t params = 0, width = 0;
                k.kanvTextWidth(text.address(), font.address(), &size, &off, &off, &off, &params, &width);
            }
        }) / kCalls);
    }
    std::vector<double> cairoPer, gdPer;
    for (int round = 0; round < rounds; ++round) {
        cairoPer.push_back(cairoTextSeconds(twenty.c_str(), kCalls));
        gdPer.push_back(gdTextSeconds(twenty.c_str(), kCalls));
    }
    double cairo = median(cairoPer);
    std::printf("%-46s %10s %10s\n", "one string, 20 chars, 12-24 px, Arial", "us", "x Cairo");
    std::printf("%-46s %10.2f %10.2f\n", "kanvDrawText (a new font each call)", median(drawPer) * 1e6,
                median(drawPer) / cairo);
    std::printf("%-46s %10.2f %10.2f\n", "kanvTextWidth (a new font each call)", median(widthPer) * 1e6,
                median(widthPer) / cairo);
    std::printf("%-46s %10.2f %10.2f\n", "Cairo cairo_show_text, cached cairo-ft face", cairo * 1e6, 1.0);
    std::printf("%-46s %10.2f %10.2f\n", "libgd gdImageStringFT", median(gdPer) * 1e6, median(gdPer) / cairo);
    std::printf("target: Kanvo <= 0.80 x libgd: %s (%.2f)\n", kv <= 0.8 * g ? "met" : "NOT met", kv / g);
    if (keep.empty()) std::filesystem::remove_all(outDir);
    return 0;
}
