// The BMP reader: every accepted layout gives libjpeg's own bytes for the
// picture, density included; every refused file gives its one message.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/harness.h"

using namespace converter_test;

namespace {

uint32_t gradient(int x, int y) { return uint32_t(x * 40 + 7) << 16 | uint32_t(y * 60 + 3) << 8 | uint32_t(200 - x * y); }
uint32_t indexPattern(int x, int y) { return uint32_t(x * 17 + y * 29) & 0xFF; }
uint32_t lowIndexes(int x, int y) { return uint32_t(x + 3 * y) & 15; }

struct GoodCase {
    const char* name;
    BmpSpec spec;
    int densityUnit = 0;
    int xDensity = 1;
    int yDensity = 1;
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

BmpSpec bmp(int headerSize, int bits, int32_t width, int32_t height, std::function<uint32_t(int, int)> pixel)
{
    BmpSpec spec;
    spec.headerSize = headerSize;
    spec.bitsPerPixel = bits;
    spec.width = width;
    spec.height = height;
    spec.pixel = std::move(pixel);
    return spec;
}

template <typename F>
BmpSpec with(BmpSpec spec, F change)
{
    change(spec);
    return spec;
}

std::vector<GoodCase> goodCases()
{
    return {
        {"w1_filler3", bmp(40, 24, 1, 3, gradient)},
        {"w4_no_filler", bmp(40, 24, 4, 3, gradient)},
        {"w5_24bit", bmp(40, 24, 5, 9, gradient)},
        {"two_rows", bmp(40, 24, 3, 2, gradient)},
        {"w5_8bit", bmp(40, 8, 5, 4, indexPattern)},
        {"8bit_clrused0_full_map", bmp(40, 8, 33, 17, indexPattern)},
        {"8bit_clrused16", with(bmp(40, 8, 7, 5, lowIndexes), [](BmpSpec& s) { s.colorsUsed = 16, s.paletteEntries = 16; })},
        {"8bit_index_past_map_black", with(bmp(40, 8, 9, 4, indexPattern), [](BmpSpec& s) { s.colorsUsed = 16, s.paletteEntries = 16; })},
        {"8bit_clrused16_gap48", with(bmp(40, 8, 6, 3, lowIndexes), [](BmpSpec& s) { s.colorsUsed = 16, s.paletteEntries = 16, s.gapBytes = 48; })},
        {"os2_8bit", bmp(12, 8, 10, 6, indexPattern)},
        {"os2_8bit_ignores_clrused", with(bmp(12, 8, 10, 6, indexPattern), [](BmpSpec& s) { s.colorsUsed = 16; })},
        {"os2_24bit", bmp(12, 24, 7, 5, gradient)},
        {"header64", bmp(64, 24, 6, 6, gradient)},
        {"header64_8bit", bmp(64, 8, 6, 6, indexPattern)},
        {"24bit_skipped_colour_table", with(bmp(40, 24, 5, 5, gradient), [](BmpSpec& s) { s.gapBytes = 1024; })},
        {"density_3780", with(bmp(40, 24, 4, 4, gradient), [](BmpSpec& s) { s.xPelsPerMeter = s.yPelsPerMeter = 3780; }), 2, 37, 37},
        {"density_unequal", with(bmp(40, 24, 4, 4, gradient), [](BmpSpec& s) { s.xPelsPerMeter = 199, s.yPelsPerMeter = 7000; }), 2, 1, 70},
        {"density_low_16_bits", with(bmp(40, 24, 4, 4, gradient), [](BmpSpec& s) { s.xPelsPerMeter = 6553700, s.yPelsPerMeter = 100; }), 2, 1, 1},
        {"density_one_zero", with(bmp(40, 24, 4, 4, gradient), [](BmpSpec& s) { s.xPelsPerMeter = 3780; })},
        {"density_negative", with(bmp(40, 24, 4, 4, gradient), [](BmpSpec& s) { s.xPelsPerMeter = -3780, s.yPelsPerMeter = 3780; })},
        {"larger_8bit", bmp(40, 8, 301, 203, [](int x, int y) { return uint32_t(x * x + y * 7) & 0xFF; })},
        {"larger_24bit", bmp(40, 24, 257, 131, [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; })},
    };
}

class BmpGood : public testing::TestWithParam<GoodCase> {};

TEST_P(BmpGood, MatchesLibjpegDefaults)
{
    const GoodCase& c = GetParam();
    auto dir = scratchDir();
    Fixture f = makeBmp(c.spec);
    writeFile(dir / "in.bmp", f.bytes);
    Outcome outcome = convertCaptured(dir / "in.bmp", dir / "out.jpg");
    EXPECT_EQ(outcome.result, 243);
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front(); // no trace message ever
    EXPECT_EQ(readFile(dir / "out.jpg"), referenceJpeg(f.expected, c.densityUnit, c.xDensity, c.yDensity));
}

INSTANTIATE_TEST_SUITE_P(Converter, BmpGood, testing::ValuesIn(goodCases()), CaseName());

Bytes bytesOf(const BmpSpec& spec) { return makeBmp(spec).bytes; }
Bytes cut(Bytes b, size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

const char* const kEof = "Premature end of input file";
const char* const kHeader = "Invalid BMP file: bad header length";
const char* const kDepth = "Only 8- and 24-bit BMP files are supported";

std::vector<RefusedFile> badCases()
{
    BmpSpec good = bmp(40, 24, 4, 3, gradient);
    BmpSpec good8 = bmp(40, 8, 4, 3, indexPattern);
    auto header = [&](int size) { return with(good, [size](BmpSpec& s) { s.headerSize = size; }); };
    return {
        {"five_bytes", {'B', 'M', 0, 0, 0}, kEof},
        {"no_header_size", cut(bytesOf(good), bytesOf(good).size() - 16), kEof},
        {"info_header_cut", cut(bytesOf(good), bytesOf(good).size() - 30), kEof},
        {"header_11", bytesOf(header(11)), kHeader},
        {"header_20", bytesOf(header(20)), kHeader},
        {"header_65", bytesOf(header(65)), kHeader},
        {"header_-1", bytesOf(header(-1)), kHeader},
        {"bits_16", bytesOf(with(good, [](BmpSpec& s) { s.bitsPerPixel = 16; })), kDepth},
        {"bits_32", bytesOf(with(good, [](BmpSpec& s) { s.bitsPerPixel = 32; })), kDepth},
        {"bits_1_os2", bytesOf(with(header(12), [](BmpSpec& s) { s.bitsPerPixel = 1; })), kDepth},
        {"rle4_depth_first", bytesOf(with(good, [](BmpSpec& s) { s.bitsPerPixel = 4, s.compression = 2; })), kDepth},
        {"depth_before_planes", bytesOf(with(good, [](BmpSpec& s) { s.bitsPerPixel = 16, s.planes = 2; })), kDepth},
        {"planes_2", bytesOf(with(good, [](BmpSpec& s) { s.planes = 2; })), "Invalid BMP file: biPlanes not equal to 1"},
        {"planes_0_os2", bytesOf(with(header(12), [](BmpSpec& s) { s.planes = 0; })), "Invalid BMP file: biPlanes not equal to 1"},
        {"rle8", bytesOf(with(good8, [](BmpSpec& s) { s.compression = 1; })), "Sorry, compressed BMPs not yet supported"},
        {"clrused_257", bytesOf(with(good8, [](BmpSpec& s) { s.colorsUsed = 257; })), "Unsupported BMP colormap format"},
        {"offbits_inside_headers", bytesOf(with(good, [](BmpSpec& s) { s.offBits = 40; })), kHeader},
        {"offbits_inside_map", bytesOf(with(good8, [](BmpSpec& s) { s.offBits = 14 + 40 + 1000; })), kHeader},
        {"negative_height", bytesOf(with(good, [](BmpSpec& s) { s.height = -3; })), kHeader},
        {"negative_width", bytesOf(with(good, [](BmpSpec& s) { s.width = -4; })), kHeader},
        {"colour_map_cut", cut(bytesOf(with(good8, [](BmpSpec& s) { s.pixel = nullptr; })), 100), kEof},
        {"gap_cut", cut(bytesOf(with(good, [](BmpSpec& s) { s.gapBytes = 64, s.pixel = nullptr; })), 10), kEof},
        {"last_row_cut", cut(bytesOf(good), 1), kEof},
        {"width_zero", bytesOf(with(good, [](BmpSpec& s) { s.width = 0; })), "Empty JPEG image (DNL not supported)"},
        {"height_zero_8bit", bytesOf(with(good8, [](BmpSpec& s) { s.height = 0; })), "Empty JPEG image (DNL not supported)"},
        // Found by fuzzing: no pixel, but a row of 218 million would have been allocated.
        {"height_zero_wide", bytesOf(with(good8, [](BmpSpec& s) { s.width = 0x0D002000, s.height = 0, s.pixel = nullptr; })),
            "Empty JPEG image (DNL not supported)"},
        {"width_65501", bytesOf(with(good, [](BmpSpec& s) { s.width = 65501, s.pixel = nullptr; })),
            "Maximum supported image dimension is 65500 pixels"},
        {"huge_8bit", bytesOf(with(good8, [](BmpSpec& s) { s.width = s.height = 0x7FFFFFFF, s.pixel = nullptr; })),
            "Maximum supported image dimension is 65500 pixels"},
        {"os2_65535_high", bytesOf(with(header(12), [](BmpSpec& s) { s.height = 65535, s.pixel = nullptr; })),
            "Maximum supported image dimension is 65500 pixels"},
        {"over_pixel_limit", bytesOf(with(good, [](BmpSpec& s) { s.width = 8000, s.height = 6251, s.pixel = nullptr; })),
            "Image of 8000x6251 pixels is over the pixel limit (KANVO_MAX_PIXELS)"},
    };
}

class BmpBad : public testing::TestWithParam<RefusedFile> {};

TEST_P(BmpBad, FailsWithOneMessage) { expectRefused(GetParam(), scratchDir()); }

INSTANTIATE_TEST_SUITE_P(Converter, BmpBad, testing::ValuesIn(badCases()), CaseName());

// A file that ends inside its pixel data fails after compression started,
// but before any row was compressed: nothing of the JPEG reaches the file.
TEST(BmpReader, TruncatedPixelsLeaveNoJpegData)
{
    auto dir = scratchDir();
    BmpSpec spec = bmp(40, 24, 64, 64, gradient);
    writeFile(dir / "in.bmp", cut(makeBmp(spec).bytes, 700));
    Outcome outcome = convertCaptured(dir / "in.bmp", dir / "out.jpg");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.jpg"));
}

} // namespace
