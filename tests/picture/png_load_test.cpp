// The PNG decoder: colour types and depths, palettes and tRNS, alpha over
// white, interlacing, and truncated or damaged files.
#include "tests/picture/fixtures.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

using namespace picture_test;
using picture::LoadStatus;

namespace {

constexpr uint32_t W = 0xFFFFFF;

struct PngCase {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;
};
// Test names and failure messages show the case by its name.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }


PngSpec png(int width, int height, int colorType, int bitDepth, std::vector<Bytes> rows)
{
    PngSpec spec{width, height, colorType, bitDepth};
    spec.rows = std::move(rows);
    return spec;
}

PngSpec withPalette(PngSpec spec, std::vector<uint32_t> palette, std::vector<uint8_t> alpha = {})
{
    spec.palette = std::move(palette);
    spec.paletteAlpha = std::move(alpha);
    return spec;
}

PngSpec withGreyKey(PngSpec spec, int grey)
{
    spec.transparentGrey = grey;
    return spec;
}

PngSpec withRgbKey(PngSpec spec, int r, int g, int b)
{
    spec.transparentRgb[0] = r, spec.transparentRgb[1] = g, spec.transparentRgb[2] = b;
    return spec;
}

const PngCase kCases[] = {
    {"grey1", png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}), {W, 0, W}},
    {"grey4_with_key", withGreyKey(png(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x5F}}), 15), {0x555555, W}},
    {"grey16_rounded", png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x80, 0x00, 0x01, 0x00}}), {0x808080, 0x010101}},
    {"rgb8", png(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 0xFF, 0x80, 0}}), {0x010203, 0xFF8000}},
    {"rgb8_with_key", withRgbKey(png(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}}), 4, 5, 6), {0x010203, W}},
    {"rgb16", png(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0xFF, 0xFF, 0x12, 0x34, 0x00, 0x7F}}), {0xFF1200}},
    {"palette2", withPalette(png(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x18}}), {0x111111, 0x222222, 0x333333}),
     {0x111111, 0x222222, 0x333333}},
    {"palette8_with_alpha", withPalette(png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}}), {0xFF0000, 0x000000, 0x00FF00}, {0, 128}),
     {W, 0x7F7F7F, 0x00FF00}},
    {"grey_alpha8", png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x00, 0xFF, 0x00, 0x00}}), {0x000000, W}},
    {"rgba8", png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x40}}), {0xFF0000, 0xBFBFFF}},
    {"rgba16", png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0, 0, 0, 0, 0, 0, 0x80, 0x00}}), {0x7F7F7F}},
};

class PngVariants : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngVariants, DecodeExactPixels)
{
    const PngCase& c = GetParam();
    Loaded loaded = loadBytes(makePng(c.spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.allocations, 1);
    ASSERT_EQ(loaded.width, c.spec.width);
    ASSERT_EQ(loaded.height, c.spec.height);
    EXPECT_EQ(loaded.pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Types, PngVariants, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 9x9 picture with alpha, stored interlaced and not: the seven passes
// put every pixel where the plain file has it, composed only once.
TEST(PngInterlace, GivesThePixelsOfThePlainFile)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < 9; ++y) {
        Bytes row;
        for (int x = 0; x < 9; ++x) row.insert(row.end(), {uint8_t(x * 28), uint8_t(y * 28), 0x80, uint8_t(x * 30 + y)});
        rows.push_back(row);
    }
    PngSpec plain = png(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    PngSpec interlaced = plain;
    interlaced.interlaced = true;
    Loaded a = loadBytes(makePng(plain)), b = loadBytes(makePng(interlaced));
    ASSERT_EQ(a.status, LoadStatus::ok);
    ASSERT_EQ(b.status, LoadStatus::ok);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.at(0, 0), 0xFFFFFFu); // alpha 0
}

TEST(PngLoad, RefusesTruncatedAndDamagedFiles)
{
    std::vector<Bytes> rows(16, Bytes(16 * 3, 0x5A));
    for (int y = 0; y < 16; ++y) rows[size_t(y)][0] = uint8_t(y * 13);
    Bytes good = makePng(png(16, 16, PNG_COLOR_TYPE_RGB, 8, rows));
    ASSERT_EQ(loadBytes(good).status, LoadStatus::ok);
    Bytes badHeaderCrc = good;
    badHeaderCrc[29] ^= 0xFF; // IHDR's CRC
    Bytes zeroWidth = good;
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"cut in the image data", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
        {"without its IEND chunk", Bytes(good.begin(), good.end() - 12)},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"IHDR with a bad CRC", badHeaderCrc},
        {"width 0", zeroWidth},
    };
    for (const auto& c : cases) {
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, LoadStatus::invalidPicture) << c.name;
        EXPECT_LE(loaded.allocations, 1) << c.name;
    }
}

// A text chunk larger than the decoder's chunk allocation cap is skipped,
// not taken as damage: the picture still loads.
TEST(PngLoad, SkipsLargeAncillaryChunks)
{
    std::vector<Bytes> rows = {{1, 2, 3}};
    Bytes file = makePng(png(1, 1, PNG_COLOR_TYPE_RGB, 8, rows));
    const size_t afterHeader = 8 + 25;
    Bytes chunk;
    const uint32_t length = 9 << 20;
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(length >> shift));
    chunk.insert(chunk.end(), {'i', 'T', 'X', 't'});
    chunk.resize(chunk.size() + length, 'x');
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
    file.insert(file.begin() + long(afterHeader), chunk.begin(), chunk.end());
    Loaded loaded = loadBytes(file);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.at(0, 0), 0x010203u);
}

} // namespace
