// Converter speed against its floor, side by side in one process, as a
// server runs it: several conversions in a row, the median of the rounds.
//
// Floor: libjpeg compressing the same pixels, already in memory, into a file
// with the same defaults. Inputs are generated at start into a temporary
// folder. The table also gives the minor page faults of one conversion and
// what touching that much fresh memory costs on its own, which is the share
// of the time that the fresh whole-image array brings with it.
#include <gif_lib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "converter/conversion.h"

extern "C" int32_t convertJPEG(const char* inputName, const char* outputName);

namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> indexes; // 8-bit pictures
    std::vector<uint8_t> palette; // 256 RGB entries
};

// Photo-like content: smooth shading with texture, so the compressor does
// realistic work.
Picture makePicture(int width, int height, bool indexed)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(size_t(width) * height * 3);
    uint32_t state = 12345;
    if (indexed) {
        p.palette.resize(256 * 3);
        for (int i = 0; i < 256; ++i) {
            p.palette[size_t(i) * 3] = uint8_t(i);
            p.palette[size_t(i) * 3 + 1] = uint8_t((i * 5) / 4 + 20);
            p.palette[size_t(i) * 3 + 2] = uint8_t(255 - i);
        }
        p.indexes.resize(size_t(width) * height);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            int noise = int(state >> 28) - 8;
            size_t i = size_t(y) * width + x;
            int base = (x * 255 / width + y * 255 / height) / 2 + noise;
            if (indexed) {
                uint8_t v = uint8_t(std::clamp(base + ((x / 64 + y / 64) % 2) * 40, 0, 255));
                p.indexes[i] = v;
                std::memcpy(&p.rgb[i * 3], &p.palette[size_t(v) * 3], 3);
            } else {
                p.rgb[i * 3] = uint8_t(std::clamp(base, 0, 255));
                p.rgb[i * 3 + 1] = uint8_t(std::clamp((x ^ y) % 256 / 2 + noise + 60, 0, 255));
                p.rgb[i * 3 + 2] = uint8_t(std::clamp(255 - base + noise, 0, 255));
            }
        }
    return p;
}

void put(std::vector<uint8_t>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void writeBmp(const std::string& path, const Picture& p, int bits)
{
    const size_t stride = (size_t(p.width) * (bits / 8) + 3) & ~size_t(3);
    const uint32_t mapBytes = bits == 8 ? 1024 : 0;
    std::vector<uint8_t> b;
    b.reserve(54 + mapBytes + stride * p.height);
    b.push_back('B'), b.push_back('M');
    put(b, uint32_t(54 + mapBytes + stride * p.height), 4);
    put(b, 0, 4);
    put(b, 54 + mapBytes, 4);
    put(b, 40, 4), put(b, uint32_t(p.width), 4), put(b, uint32_t(p.height), 4), put(b, 1, 2), put(b, uint32_t(bits), 2);
    put(b, 0, 4), put(b, 0, 4), put(b, 3780, 4), put(b, 3780, 4), put(b, 0, 4), put(b, 0, 4);
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            b.push_back(p.palette[size_t(i) * 3 + 2]), b.push_back(p.palette[size_t(i) * 3 + 1]),
                b.push_back(p.palette[size_t(i) * 3]), b.push_back(0);
    for (int y = p.height - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < p.width; ++x) {
            size_t i = size_t(y) * p.width + x;
            if (bits == 8) {
                b.push_back(p.indexes[i]);
            } else {
                b.push_back(p.rgb[i * 3 + 2]), b.push_back(p.rgb[i * 3 + 1]), b.push_back(p.rgb[i * 3]);
            }
        }
        while (b.size() - start < stride) b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

void writeGif(const std::string& path, const Picture& p)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {p.palette[size_t(i) * 3], p.palette[size_t(i) * 3 + 1], p.palette[size_t(i) * 3 + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, false, nullptr);
    std::vector<GifPixelType> row(size_t(p.width));
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(row.data(), &p.indexes[size_t(y) * p.width], row.size());
        EGifPutLine(gif, row.data(), p.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

// The floor: the same pixels from memory into a file, libjpeg's defaults
// and the same density the BMP carries.
void compressFloor(const Picture& p, const std::string& out)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* f = std::fopen(out.c_str(), "wb");
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(p.width);
    cinfo.image_height = JDIMENSION(p.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 2, cinfo.X_density = 37, cinfo.Y_density = 37;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[size_t(cinfo.next_scanline) * p.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// The GIF reader alone: header, then every row through readRows, as the
// driver would take them, without compressing.
void decodeWithReader(const std::string& path)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    FILE* f = std::fopen(path.c_str(), "rb");
    ImageSource* source = createGifReader(&cinfo);
    source->inputFile = f;
    (*source->beginInput)(&cinfo, source);
    for (JDIMENSION y = 0; y < cinfo.image_height; ++y) (*source->readRows)(&cinfo, source);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

void decodeWithGiflib(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) std::fprintf(stderr, "giflib failed on %s\n", path.c_str());
    DGifCloseFile(gif, &error);
}

double seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long minorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Fresh memory as the converter gets it for its whole-image array: allocate,
// write every byte once, free.
void touchFreshMemory(size_t bytes)
{
    void* p = std::malloc(bytes);
    std::memset(p, 1, bytes);
    asm volatile("" ::"r"(p) : "memory");
    std::free(p);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    fs::path dir = fs::temp_directory_path() / ("kanvjpeg-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out.jpg").string();
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "kanvjpeg";

    struct Case {
        const char* name;
        int width, height, bits;
        double target;
    };
    const Case cases[] = {
        {"BMP 1920x1080 24-bit", 1920, 1080, 24, 1.25},
        {"BMP 4000x3000 24-bit", 4000, 3000, 24, 1.5},
        {"BMP 4000x3000 8-bit", 4000, 3000, 8, 1.35},
    };

    std::printf("%d rounds, median; floor = libjpeg defaults from memory into a file\n\n", rounds);
    std::printf("%-24s %9s %9s %7s %7s %9s %11s\n", "case", "floor ms", "ours ms", "ratio", "target", "faults", "fresh mem");
    bool allMet = true;
    for (const Case& c : cases) {
        Picture picture = makePicture(c.width, c.height, c.bits == 8);
        const std::string input = (dir / "in.bmp").string();
        writeBmp(input, picture, c.bits);
        const size_t stride = (size_t(c.width) * (c.bits / 8) + 3) & ~size_t(3);
        std::vector<double> floorTimes, oursTimes, freshTimes;
        long faults = 0;
        compressFloor(picture, out);
        convertJPEG(input.c_str(), out.c_str()); // warm the file cache
        for (int r = 0; r < rounds; ++r) {
            floorTimes.push_back(seconds([&] { compressFloor(picture, out); }));
            long before = minorFaults();
            oursTimes.push_back(seconds([&] {
                if (convertJPEG(input.c_str(), out.c_str()) != 243) std::fprintf(stderr, "conversion failed\n");
            }));
            faults = minorFaults() - before;
            freshTimes.push_back(seconds([&] { touchFreshMemory(stride * c.height); }));
        }
        const double floorMs = median(floorTimes) * 1e3, oursMs = median(oursTimes) * 1e3;
        const double ratio = oursMs / floorMs;
        allMet = allMet && ratio <= c.target;
        std::printf("%-24s %9.2f %9.2f %7.3f %7.2f %9ld %7.3fx fl\n", c.name, floorMs, oursMs, ratio, c.target, faults,
            median(freshTimes) * 1e3 / floorMs);
        if (c.width == 4000 && c.bits == 24 && fs::exists(tool)) {
            // A whole process per file, as a command-line peer would run.
            const std::string command = tool.string() + " " + input + " " + out;
            std::vector<double> processTimes;
            for (int r = 0; r < rounds; ++r)
                processTimes.push_back(seconds([&] {
                    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "kanvjpeg failed\n");
                }));
            std::printf("%-24s %9.2f %9.2f %7.3f %7s\n", "  as a kanvjpeg process", floorMs, median(processTimes) * 1e3,
                median(processTimes) * 1e3 / floorMs, "-");
        }
    }

    {
        Picture picture = makePicture(4000, 3000, true);
        const std::string input = (dir / "in.gif").string();
        writeGif(input, picture);
        std::vector<double> ours, giflib;
        decodeWithReader(input);
        decodeWithGiflib(input);
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(seconds([&] { decodeWithReader(input); }));
            giflib.push_back(seconds([&] { decodeWithGiflib(input); }));
        }
        const double oursMs = median(ours) * 1e3, giflibMs = median(giflib) * 1e3;
        allMet = allMet && oursMs <= giflibMs;
        std::printf("\n%-24s %9s %9s %7s %7s\n", "GIF decode", "giflib ms", "ours ms", "ratio", "target");
        std::printf("%-24s %9.2f %9.2f %7.3f %7.2f\n", "GIF 4000x3000 8-bit", giflibMs, oursMs, oursMs / giflibMs, 1.0);
        std::printf("  (giflib: DGifSlurp to colour indexes; ours: reader rows to RGB)\n");
        std::vector<double> floorTimes, convertTimes;
        for (int r = 0; r < rounds; ++r) {
            floorTimes.push_back(seconds([&] { compressFloor(picture, out); }));
            convertTimes.push_back(seconds([&] { convertJPEG(input.c_str(), out.c_str()); }));
        }
        std::printf("%-24s %9.2f %9.2f %7.3f %7s   (floor ms, conversion ms)\n", "GIF 4000x3000 to JPEG", median(floorTimes) * 1e3,
            median(convertTimes) * 1e3, median(convertTimes) / median(floorTimes), "-");
    }
    std::printf("\n%s\n", allMet ? "all targets met" : "TARGET MISSED");
    fs::remove_all(dir);
    return 0;
}
