// BMPTOGIF end to end: BMP files in, GIF files decoded with giflib and
// compared with the pixels that went in.
#include "tests/gifwriter/gif_test_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>

extern "C" int32_t BMPTOGIF(BSTR* bmpName, BSTR* gifName);

namespace gifwriter_test {
namespace {

uint32_t distinct256(int i) { return uint32_t((i * 37) & 0xFF) << 16 | uint32_t(i) << 8 | uint32_t(255 - i / 2); }

// Smooth gradients with ripples and a little noise: far more than 256
// colours, like a photograph.
uint32_t photoLike(int x, int y)
{
    uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
    int r = int(127 + 120 * std::sin(x * 0.031) * std::cos(y * 0.017)) + int(noise);
    int g = (x * 255 / 320 + y) / 2 + int(noise);
    int b = int(128 + 100 * std::sin((x + y) * 0.05)) - int(noise);
    auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, const std::function<void(std::vector<uint8_t>&)>& change)
{
    change(bytes);
    return bytes;
}

struct RoundTripCase {
    const char* name;
    int width, height;
    uint32_t (*color)(int x, int y);
    bool topDown;
    int tableSize; // the colour count rounded up to a power of two, at least 2
};

const RoundTripCase kRoundTrips[] = {
    {"one_colour", 7, 5, [](int, int) { return 0x123456u; }, false, 2},
    {"two_colours_checker", 9, 9, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }, false, 2},
    {"five_colours_odd_width", 13, 6, [](int x, int y) { return distinct256((x * y) % 5); }, false, 8},
    {"three_colours_top_down", 6, 7, [](int x, int y) { return distinct256(y % 3 + x / 5); }, true, 4},
    {"exactly_256_colours", 37, 19, [](int x, int y) { return distinct256((y * 37 + x) % 256); }, false, 256},
    {"one_row_wide", 1000, 1, [](int x, int) { return distinct256(x % 200); }, false, 256},
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToTheSamePixels)
{
    const RoundTripCase& c = GetParam();
    ScratchDir dir;
    RgbImage image = makeImage(c.width, c.height, c.color);
    writeFile(dir / "in.bmp", bmp24(image, c.topDown));
    ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
    DecodedGif gif = decodeGif(dir / "out.gif");
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.version, "GIF89a");
    EXPECT_EQ(gif.colorTableSize, c.tableSize);
    EXPECT_TRUE(gif.image.rgb == image.rgb) << "pixels differ";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bmp", "out.gif"}));
}

INSTANTIATE_TEST_SUITE_P(Exact, RoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(BmpToGif, EightBitBmpKeepsItsColours)
{
    // Duplicate and unused table entries must not disturb the pixels.
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x808080, 0x010203};
    const int width = 11, height = 4;
    std::vector<uint8_t> indices(width * height);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 7 % 6);
    std::vector<uint32_t> fullTable = palette;
    fullTable.resize(256, 0x777777);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"counted table", bmp8(width, height, palette, indices)},
        // With no count the table runs to 256 entries or to the pixels.
        {"uncounted full table", patched(bmp8(width, height, fullTable, indices), [](auto& b) { put32(b, 46, 0); })},
        {"uncounted short table", patched(bmp8(width, height, palette, indices), [](auto& b) { put32(b, 46, 0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeFile(dir / "in.bmp", c.bytes);
        ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
        DecodedGif gif = decodeGif(dir / "out.gif");
        ASSERT_TRUE(gif.ok);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(gif.image.pixel(x, y), palette[indices[size_t(y) * width + x]]) << x << "," << y;
    }
}

TEST(BmpToGif, ReplacesAnExistingOutput)
{
    ScratchDir dir;
    RgbImage image = makeImage(5, 5, [](int x, int) { return distinct256(x); });
    writeFile(dir / "in.bmp", bmp24(image));
    writeFile(dir / "out.gif", {'o', 'l', 'd'});
    ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
    EXPECT_TRUE(decodeGif(dir / "out.gif").image.rgb == image.rgb);
}

TEST(BmpToGif, BareNamesUseTheCurrentDirectory)
{
    ScratchDir dir;
    writeFile(dir / "in.bmp", bmp24(makeImage(3, 2, [](int x, int) { return distinct256(x); })));
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    int32_t result = bmpToGif("in.bmp", "out.gif");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bmp", "out.gif"}));
}

// Quantised pictures: a valid GIF with a full table and a sane PSNR. On the
// noisy photo-like picture ImageMagick's default GIF conversion reaches
// 26.9 dB; one colour over the table's size must cost almost nothing.
TEST(BmpToGif, QuantisesPhotoLikePictures)
{
    struct Case {
        const char* name;
        RgbImage image;
        double floorDb;
    };
    RgbImage just257 = makeImage(37, 19, [](int x, int y) { return distinct256((y * 37 + x) % 256); });
    just257.rgb[0] ^= 1; // one colour more than a GIF table holds
    const Case cases[] = {
        {"photo_like", makeImage(320, 240, photoLike), 27},
        {"257_colours", just257, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeFile(dir / "in.bmp", bmp24(c.image));
        ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
        DecodedGif gif = decodeGif(dir / "out.gif");
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.version, "GIF89a");
        EXPECT_EQ(gif.colorTableSize, 256);
        EXPECT_GT(psnr(gif.image, c.image), c.floorDb) << psnr(gif.image, c.image);
    }
}

// A shape filled on a photograph keeps its colour: the fill must not be
// dithered, even in a colour the photograph's own tones crowd around. Here
// the "photograph" is noise in a small cube of greys, so the fill shares its
// quantiser cell with many other colours. Error carried in from the noise
// may still flip a few pixels of the fill.
TEST(BmpToGif, KeepsFlatColoursDrawnOnAPhotograph)
{
    RgbImage image = makeImage(200, 150, [](int x, int y) {
        uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        return (40 + (h & 31)) << 16 | (40 + (h >> 8 & 31)) << 8 | (40 + (h >> 16 & 31));
    });
    const uint32_t fill = 0x3A3A3A;
    const int left = 80, top = 60, right = 110, bottom = 80;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
            p[0] = p[1] = p[2] = uint8_t(fill);
        }
    ScratchDir dir;
    writeFile(dir / "in.bmp", bmp24(image));
    ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
    DecodedGif gif = decodeGif(dir / "out.gif");
    ASSERT_TRUE(gif.ok);
    int exact = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) exact += gif.image.pixel(x, y) == fill;
    EXPECT_GT(exact, (right - left) * (bottom - top) * 95 / 100);
}

TEST(BmpToGif, QuantisesARealPhotograph)
{
    const std::filesystem::path source = testing_support::corpusDir() / "jpeg/jpeg-decoder/reftest/rgb.png";
    NEED_CORPUS_PATH(source);
    RgbImage photo;
    ASSERT_TRUE(testing_support::readPng(source, photo));
    ScratchDir dir;
    writeFile(dir / "in.bmp", bmp24(photo));
    ASSERT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 1);
    DecodedGif gif = decodeGif(dir / "out.gif");
    ASSERT_TRUE(gif.ok);
    // ImageMagick's default GIF conversion of this picture reaches 31.3 dB.
    EXPECT_GT(psnr(gif.image, photo), 31.5);
}

std::vector<uint8_t> smallBmp() { return bmp24(makeImage(4, 3, [](int x, int y) { return distinct256(x + y); })); }

std::vector<uint8_t> withDepth(int bitCount)
{
    return patched(smallBmp(), [&](std::vector<uint8_t>& b) {
        put16(b, 28, uint16_t(bitCount));
        b.resize(b.size() + 1000, 0); // room for any depth's pixels
    });
}

struct BadInput {
    const char* name;
    std::function<void(const std::filesystem::path&)> make; // creates the input
};

const BadInput kBadInputs[] = {
    {"missing", [](const auto&) {}},
    {"directory", [](const auto& p) { std::filesystem::create_directory(p); }},
    {"empty", [](const auto& p) { writeFile(p, {}); }},
    {"not_bmp", [](const auto& p) { writeFile(p, std::vector<uint8_t>(200, 'x')); }},
    {"truncated_info_header", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { b.resize(30); })); }},
    {"headers_only", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { b.resize(54); })); }},
    {"truncated_pixels", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { b.resize(b.size() - 5); })); }},
    {"depth_32", [](const auto& p) { writeFile(p, withDepth(32)); }},
    {"depth_16", [](const auto& p) { writeFile(p, withDepth(16)); }},
    {"depth_4", [](const auto& p) { writeFile(p, withDepth(4)); }},
    {"depth_1", [](const auto& p) { writeFile(p, withDepth(1)); }},
    {"rle8", [](const auto& p) { writeFile(p, patched(withDepth(8), [](auto& b) { put32(b, 30, 1); })); }},
    {"bitfields", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 30, 3); })); }},
    {"two_planes", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put16(b, 26, 2); })); }},
    {"width_0", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 18, 0); })); }},
    {"height_0", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 22, 0); })); }},
    {"negative_width", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 18, uint32_t(-4)); })); }},
    {"height_int_min", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 22, 0x80000000u); })); }},
    {"huge_in_tiny_file", [](const auto& p) {
         writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 18, 60000); put32(b, 22, 60000); }));
     }},
    {"large_in_tiny_file", [](const auto& p) {
         writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 18, 30000); put32(b, 22, 3000); }));
     }},
    {"wider_than_gif", [](const auto& p) {
         writeFile(p, bmp24(makeImage(65536, 1, [](int x, int) { return uint32_t(x & 1); })));
     }},
    {"pixels_past_end", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 10, 0xFFFFFFF0u); })); }},
    {"pixels_inside_headers", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 10, 40); })); }},
    {"palette_with_no_room", [](const auto& p) {
         // No count given and the pixels right after the info header, in a
         // file long enough to hold a full table there.
         writeFile(p, patched(bmp8(40, 40, {0xFF0000, 0x00FF00}, std::vector<uint8_t>(1600, 1)),
                              [](auto& b) { put32(b, 46, 0), put32(b, 10, 54); }));
     }},
    {"pixels_inside_palette", [](const auto& p) {
         // Sixteen entries declared, the pixels after the second.
         writeFile(p, patched(bmp8(40, 40, {0xFF0000, 0x00FF00}, std::vector<uint8_t>(1600, 1)),
                              [](auto& b) { put32(b, 46, 16); }));
     }},
    {"info_header_past_end", [](const auto& p) { writeFile(p, patched(smallBmp(), [](auto& b) { put32(b, 14, 0x7FFFFFFFu); })); }},
    {"palette_index_out_of_range", [](const auto& p) {
         writeFile(p, bmp8(3, 2, {0xFF0000, 0x00FF00}, {0, 1, 0, 1, 5, 0}));
     }},
    {"palette_over_256", [](const auto& p) {
         writeFile(p, patched(bmp8(3, 2, {0xFF0000, 0x00FF00}, {0, 1, 0, 1, 1, 0}), [](auto& b) { put32(b, 46, 300); }));
     }},
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class BadInputs : public testing::TestWithParam<BadInput> {};

// Fails, writes nothing and leaves an existing output as it was.
TEST_P(BadInputs, FailCleanly)
{
    ScratchDir dir;
    GetParam().make(dir / "in.bmp");
    const std::vector<std::string> before = dir.names();
    EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 0);
    EXPECT_EQ(dir.names(), before);

    writeFile(dir / "out.gif", {'k', 'e', 'e', 'p'});
    EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "out.gif"), 0);
    EXPECT_EQ(readFile(dir / "out.gif"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(BmpToGif, FailsWhereTheOutputCannotBeWritten)
{
    ScratchDir dir;
    writeFile(dir / "in.bmp", smallBmp());
    EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "missing" / "out.gif"), 0);
    EXPECT_EQ(errno, ENOENT);

    std::filesystem::create_directory(dir / "taken.gif");
    EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "taken.gif"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.gif"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bmp", "taken.gif"}));

    // Nor is a FIFO or a device replaced, or opened: a FIFO would hang. The
    // device is a node of our own, like the system's full device, so that a
    // faulty writer replaces this one, not the system's.
    ASSERT_EQ(mkfifo((dir / "fifo.gif").c_str(), 0666), 0);
    bool device = mknod((dir / "device.gif").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    for (const char* special : {"fifo.gif", "device.gif"}) {
        if (!device && special == std::string("device.gif")) continue; // only the superuser makes devices
        EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / special), 0) << special;
        EXPECT_EQ(errno, EEXIST) << special;
    }
    EXPECT_EQ(std::filesystem::status(dir / "fifo.gif").type(), std::filesystem::file_type::fifo);
    if (device) {
        EXPECT_EQ(std::filesystem::status(dir / "device.gif").type(), std::filesystem::file_type::character);
        std::filesystem::remove(dir / "device.gif");
    }

    // A link planted at the name is replaced; what it pointed to is kept.
    writeFile(dir / "victim", {'v'});
    std::filesystem::create_symlink(dir / "victim", dir / "link.gif");
    EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "link.gif"), 1);
    EXPECT_EQ(readFile(dir / "victim"), std::vector<uint8_t>{'v'});
    EXPECT_TRUE(decodeGif(dir / "link.gif").ok);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo.gif", "in.bmp", "link.gif", "taken.gif", "victim"}));

    if (geteuid() != 0) { // the superuser writes anywhere
        std::filesystem::create_directory(dir / "locked");
        chmod((dir / "locked").c_str(), 0500);
        EXPECT_EQ(bmpToGif(dir / "in.bmp", dir / "locked" / "out.gif"), 0);
        EXPECT_EQ(errno, EACCES);
        chmod((dir / "locked").c_str(), 0700);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
    }
}

TEST(BmpToGif, ErrnoSaysWhy)
{
    ScratchDir dir;
    writeFile(dir / "in.bmp", smallBmp());
    writeFile(dir / "bad.bmp", withDepth(32));
    const struct {
        const char* input;
        int32_t result;
        int errnoAfter;
    } cases[] = {{"in.bmp", 1, EDOM}, {"absent.bmp", 0, ENOENT}, {"bad.bmp", 0, EINVAL}};
    for (const auto& c : cases) {
        errno = EDOM; // success leaves the caller's value
        EXPECT_EQ(bmpToGif(dir / c.input, dir / "out.gif"), c.result) << c.input;
        EXPECT_EQ(errno, c.errnoAfter) << c.input;
    }
}

TEST(BmpToGif, ReadsNamesByTheirLengthPrefix)
{
    ScratchDir dir;
    writeFile(dir / "in.bmp", smallBmp());
    const std::string bmp = (dir / "in.bmp").string();
    const std::string gif = (dir / "out.gif").string();

    // The counted bytes are the name, whatever follows them.
    ByteString bmpName(bmp + "junk", uint32_t(bmp.size())), gifName(gif + ".x", uint32_t(gif.size()));
    EXPECT_EQ(BMPTOGIF(bmpName.address(), gifName.address()), 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bmp", "out.gif"}));

    ByteString good(bmp), goodOut(dir / "again.gif");
    ByteString embeddedNul(bmp + std::string(1, '\0') + "x"), empty("", 0);
    EXPECT_EQ(BMPTOGIF(embeddedNul.address(), goodOut.address()), 0);
    EXPECT_EQ(BMPTOGIF(empty.address(), goodOut.address()), 0);
    EXPECT_EQ(BMPTOGIF(good.address(), empty.address()), 0);
    EXPECT_EQ(BMPTOGIF(nullptr, goodOut.address()), 0);
    EXPECT_EQ(BMPTOGIF(good.address(), nullptr), 0);
    BSTR none = nullptr;
    EXPECT_EQ(BMPTOGIF(&none, goodOut.address()), 0);
    EXPECT_EQ(BMPTOGIF(good.address(), &none), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bmp", "out.gif"}));
}

TEST(BmpToGif, ThreadsConvertAtOnce)
{
    ScratchDir dir;
    constexpr int kThreads = 8;
    std::vector<RgbImage> images;
    for (int t = 0; t < kThreads; ++t) {
        images.push_back(t % 2 ? makeImage(120 + t, 90, photoLike)
                               : makeImage(50 + t, 40, [](int x, int y) { return distinct256((x / 3 + y) % 250); }));
        writeFile(dir / ("in" + std::to_string(t) + ".bmp"), bmp24(images.back()));
    }
    std::vector<int32_t> own(kThreads), shared(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const auto input = dir / ("in" + std::to_string(t) + ".bmp");
            own[t] = bmpToGif(input, dir / ("out" + std::to_string(t) + ".gif"));
            shared[t] = bmpToGif(input, dir / "shared.gif");
        });
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(own[t], 1);
        EXPECT_EQ(shared[t], 1);
        DecodedGif gif = decodeGif(dir / ("out" + std::to_string(t) + ".gif"));
        ASSERT_TRUE(gif.ok);
        if (t % 2 == 0) EXPECT_TRUE(gif.image.rgb == images[t].rgb) << t;
        else EXPECT_GT(psnr(gif.image, images[t]), 30) << t;
    }
    // Each rename is whole: the shared file is one thread's picture, intact.
    DecodedGif last = decodeGif(dir / "shared.gif");
    ASSERT_TRUE(last.ok);
    int writer = last.image.width - (last.image.width >= 120 ? 120 : 50);
    ASSERT_TRUE(writer >= 0 && writer < kThreads);
    if (writer % 2 == 0) EXPECT_TRUE(last.image.rgb == images[writer].rgb);
    else EXPECT_GT(psnr(last.image, images[writer]), 30);
    EXPECT_EQ(dir.names().size(), size_t(kThreads * 2 + 1)) << "temporary files left behind";
}

} // namespace
} // namespace gifwriter_test
