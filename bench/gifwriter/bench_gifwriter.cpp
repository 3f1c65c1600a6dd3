// The GIF writer against ImageMagick's `convert in.bmp out.gif`: PSNR of
// each GIF against the source pixels and wall time, for photographs from the
// shared corpus (decoded from JPEG at start; a synthetic smooth picture when
// the corpus is absent), for the first of them with shapes drawn on it, and
// for an 800x600 drawing of few colours, which must come back exact. Ours is timed in process (the call the component
// makes) and as the bmptogif program, ImageMagick as a program; each time is
// the median of several runs. Prints one table.
#include "platform/automation/automation.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern "C" int32_t BMPTOGIF(BSTR* bmpName, BSTR* gifName);
extern char** environ;

namespace {

constexpr int kRuns = 7;

struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Decodes a JPEG to RGB; false when it cannot. Warnings about damaged
// data are not shown: the picture is what matters here.
bool decodeJpeg(const std::string& path, Picture& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1); };
    error.manager.emit_message = [](j_common_ptr, int) {};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.rgb.assign(size_t(out.width) * out.height * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out.rgb[size_t(info.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

Picture synthetic(const std::string& name, int width, int height, const std::function<uint32_t(int, int)>& color)
{
    Picture p{name, width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = color(x, y);
            uint8_t* d = &p.rgb[(size_t(y) * width + x) * 3];
            d[0] = uint8_t(c >> 16), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c);
        }
    return p;
}

Picture smoothPhoto()
{
    return synthetic("synthetic smooth", 800, 600, [](int x, int y) {
        auto level = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
        double r = 128 + 110 * std::sin(x * 0.011) * std::cos(y * 0.013);
        double g = 40 + 0.25 * x + 0.1 * y;
        double b = 128 + 90 * std::sin(std::hypot(x - 400, y - 300) * 0.03);
        return level(r) << 16 | level(g) << 8 | level(b);
    });
}

// Rectangles, discs and lines in twelve colours, as a page draws them.
void drawShapes(Picture& p, int rectangles, int discs, int lines)
{
    static const uint32_t kColors[] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00A000, 0x0000FF, 0xFFFF00,
                                       0x00FFFF, 0xFF00FF, 0x808080, 0xC0C0C0, 0x804000, 0x336699};
    auto plot = [&](int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        uint8_t* d = &p.rgb[(size_t(y) * p.width + x) * 3];
        d[0] = uint8_t(c >> 16), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c);
    };
    uint32_t seed = 12345;
    auto next = [&](int n) { seed = seed * 1103515245 + 12345; return int((seed >> 8) % uint32_t(n)); };
    for (int i = 0; i < rectangles; ++i) {
        int x = next(p.width), y = next(p.height), w = next(p.width / 7), h = next(p.height / 7);
        uint32_t c = kColors[next(12)];
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) plot(xx, yy, c);
    }
    for (int i = 0; i < discs; ++i) {
        int cx = next(p.width), cy = next(p.height), radius = 5 + next(p.width / 14);
        uint32_t c = kColors[next(12)];
        for (int yy = -radius; yy <= radius; ++yy)
            for (int xx = -radius; xx <= radius; ++xx)
                if (xx * xx + yy * yy <= radius * radius) plot(cx + xx, cy + yy, c);
    }
    for (int i = 0; i < lines; ++i) {
        int x0 = next(p.width), y0 = next(p.height), x1 = next(p.width), y1 = next(p.height);
        uint32_t c = kColors[next(12)];
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int s = 0; s < steps; ++s) plot(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps, c);
    }
}

Picture drawing()
{
    Picture p = synthetic("drawing (12 colours)", 800, 600, [](int, int) { return 0xFFFFFFu; });
    drawShapes(p, 200, 100, 200);
    return p;
}

void writeBmp(const std::string& path, const Picture& p)
{
    const uint32_t stride = (uint32_t(p.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bytes(54 + size_t(stride) * p.height, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i)); };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(p.width));
    put32(22, uint32_t(p.height));
    bytes[26] = 1, bytes[28] = 24;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = &p.rgb[(size_t(y) * p.width + x) * 3];
            uint8_t* d = &bytes[54 + size_t(p.height - 1 - y) * stride + x * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// PSNR of a GIF file against the source; -1 when it cannot be decoded.
double gifPsnr(const std::string& path, const Picture& source)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return -1;
    double result = -1;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SWidth == source.width && gif->SHeight == source.height) {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        if (map && frame.ImageDesc.Width == source.width && frame.ImageDesc.Height == source.height) {
            double sum = 0;
            for (size_t i = 0; i < size_t(source.width) * source.height; ++i) {
                const GifColorType& c = map->Colors[frame.RasterBits[i] % map->ColorCount];
                const uint8_t* s = &source.rgb[i * 3];
                sum += std::pow(c.Red - s[0], 2) + std::pow(c.Green - s[1], 2) + std::pow(c.Blue - s[2], 2);
            }
            result = sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255 / (sum / (3.0 * source.width * source.height)));
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

double medianMs(const std::function<bool()>& run, bool& ok)
{
    std::vector<double> times;
    ok = true;
    for (int i = 0; i < kRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        ok = run() && ok;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ByteString {
    explicit ByteString(const std::string& text) : storage((4 + text.size() + 2 + 3) / 4, 0)
    {
        uint32_t length = uint32_t(text.size());
        auto* bytes = reinterpret_cast<char*>(storage.data());
        std::memcpy(bytes, &length, 4);
        std::memcpy(bytes + 4, text.data(), text.size());
        bstr = reinterpret_cast<BSTR>(bytes + 4);
    }
    std::vector<uint32_t> storage;
    BSTR bstr;
};

std::string imageMagick()
{
    // The distribution's program itself, not whatever wraps it on PATH.
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "convert";
}

std::string db(double v)
{
    char text[32];
    if (v < 0) return "fail";
    if (std::isinf(v)) return "exact";
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

} // namespace

int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-gifwriter-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    std::vector<Picture> pictures;
    const std::filesystem::path photos = std::filesystem::path(KANVO_CORPUS_DIR) / "jpeg/jpeg-decoder/reftest";
    for (const char* name : {"rgb.jpg", "progressive3.jpg", "mjpeg.jpg"}) {
        Picture p;
        p.name = std::string("photo ") + name;
        if (decodeJpeg((photos / name).string(), p)) pictures.push_back(p);
    }
    if (pictures.empty()) pictures.push_back(smoothPhoto());
    Picture drawnOn = pictures.front();
    drawnOn.name += " + shapes";
    drawShapes(drawnOn, 20, 10, 30);
    pictures.push_back(drawnOn);
    pictures.push_back(drawing());

    const std::string convert = imageMagick();
    std::printf("GIF writer vs ImageMagick (%s in.bmp out.gif); median of %d runs, wall time\n\n", convert.c_str(), kRuns);
    std::printf("| picture | size | PSNR ours dB | PSNR IM dB | ours in process ms | ours bmptogif ms | IM ms | PSNR ok | time ok |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    bool allMet = true;
    for (const Picture& p : pictures) {
        const std::string bmp = (dir / "in.bmp").string(), ours = (dir / "ours.gif").string(),
                          tool = (dir / "tool.gif").string(), im = (dir / "im.gif").string();
        writeBmp(bmp, p);
        ByteString bmpName(bmp), gifName(ours);
        bool okOurs, okTool, okIm;
        double msOurs = medianMs([&] { return BMPTOGIF(&bmpName.bstr, &gifName.bstr) == 1; }, okOurs);
        double msTool = medianMs([&] { return runProgram({BMPTOGIF_PROGRAM, bmp, tool}); }, okTool);
        double msIm = medianMs([&] { return runProgram({convert, bmp, im}); }, okIm);
        double psnrOurs = okOurs ? gifPsnr(ours, p) : -1;
        double psnrIm = okIm ? gifPsnr(im, p) : -1;
        bool psnrMet = psnrOurs >= 0 && psnrOurs >= psnrIm;
        bool timeMet = okTool && msTool <= msIm;
        allMet = allMet && psnrMet && timeMet;
        std::printf("| %s | %dx%d | %s | %s | %.1f | %.1f | %.1f | %s | %s |\n", p.name.c_str(), p.width, p.height,
                    db(psnrOurs).c_str(), db(psnrIm).c_str(), msOurs, msTool, msIm, psnrMet ? "yes" : "NO",
                    timeMet ? "yes" : "NO");
    }
    std::printf("\ntargets (PSNR >= ImageMagick's, bmptogif time <= ImageMagick's): %s\n", allMet ? "met" : "NOT met");
    std::filesystem::remove_all(dir);
    return 0;
}
