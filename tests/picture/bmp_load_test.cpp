// The BMP decoder on hand-built files: every depth, header form and coding,
// then the files it must refuse.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace picture_test;
using picture::LoadStatus;

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr uint32_t W = 0xFFFFFF; // skipped run-length pixels

Bytes paletteBytes(const std::vector<uint32_t>& colors, int entryBytes = 4)
{
    Bytes out;
    for (uint32_t c : colors) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        if (entryBytes == 4) out.push_back(0);
    }
    return out;
}

Bytes masksBytes(const std::vector<uint32_t>& masks)
{
    Bytes out;
    for (uint32_t m : masks) put32(out, m);
    return out;
}

Bytes os2v1Header(int width, int height, int bits)
{
    Bytes out;
    put32(out, 12);
    put16(out, uint32_t(width));
    put16(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bits));
    return out;
}

// The 16-byte OS/2 2.x header: sizes, planes and depth only.
Bytes os2v2ShortHeader(int width, int height, int bits)
{
    Bytes out;
    put32(out, 16);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bits));
    return out;
}

const std::vector<uint32_t> kPal4 = {0x112233, 0xAABBCC, 0x00FF00, 0xFF00FF};
const std::vector<uint32_t> kPal8 = {0x000010, 0x100000, 0x001000, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050};

struct BmpCase {
    const char* name;
    std::function<Bytes()> file;
    int width, height;
    std::vector<uint32_t> expected; // top row first
};
// Test names and failure messages show the case by its name.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }


const BmpCase kGood[] = {
    {"pal1_bottom_up_padded",
     [] {
         // file rows bottom first: 0 1 1, then 1 0 1; each row padded to 4 bytes
         return makeBmp(windowsInfoHeader(40, 3, 2, 1, kRgb, 2), paletteBytes({0x112233, 0xAABBCC}),
                        {0x60, 0, 0, 0, 0xA0, 0, 0, 0});
     },
     3, 2, {0xAABBCC, 0x112233, 0xAABBCC, 0x112233, 0xAABBCC, 0xAABBCC}},
    {"pal2",
     [] { return makeBmp(windowsInfoHeader(40, 3, 1, 2, kRgb), paletteBytes(kPal4), {0xC8, 0, 0, 0}); },
     3, 1, {0xFF00FF, 0x112233, 0x00FF00}},
    {"pal4_short_palette_index_past_it_black",
     [] { return makeBmp(windowsInfoHeader(40, 3, 1, 4, kRgb, 2), paletteBytes({0x112233, 0xAABBCC}), {0x10, 0x70, 0, 0}); },
     3, 1, {0xAABBCC, 0x112233, 0x000000}},
    {"pal8_top_down_width5",
     [] {
         return makeBmp(windowsInfoHeader(40, 5, -2, 8, kRgb, 4), paletteBytes(kPal4),
                        {0, 1, 2, 3, 0, 9, 9, 9, 3, 2, 1, 0, 255, 9, 9, 9});
     },
     5, 2, {0x112233, 0xAABBCC, 0x00FF00, 0xFF00FF, 0x112233, 0xFF00FF, 0x00FF00, 0xAABBCC, 0x112233, 0x000000}},
    {"rgb16_default_555_scaled_to_full_range",
     [] { return makeBmp(windowsInfoHeader(40, 4, 1, 16, kRgb), {}, {0xFF, 0x7F, 0x00, 0x7C, 0x21, 0x04, 0x1F, 0x80}); },
     4, 1, {0xFFFFFF, 0xFF0000, 0x080808, 0x0000FF}},
    {"rgb16_565_masks_after_header",
     [] {
         return makeBmp(windowsInfoHeader(40, 3, 1, 16, kBitFields), masksBytes({0xF800, 0x07E0, 0x001F}),
                        {0xFF, 0xFF, 0xE0, 0x07, 0x20, 0x00, 0, 0});
     },
     3, 1, {0xFFFFFF, 0x00FF00, 0x000400}},
    {"rgb24_width1_padded",
     [] { return makeBmp(windowsInfoHeader(40, 1, 2, 24, kRgb), {}, {1, 2, 3, 0, 0x0C, 0x0B, 0x0A, 0}); },
     1, 2, {0x0A0B0C, 0x030201}},
    {"rgb24_v4_header",
     [] { return makeBmp(windowsInfoHeader(108, 1, 1, 24, kRgb), {}, {1, 2, 3, 0}); },
     1, 1, {0x030201}},
    {"rgb32_plain_ignores_fourth_byte",
     [] { return makeBmp(windowsInfoHeader(40, 2, 1, 32, kRgb), {}, {0x10, 0x20, 0x30, 0xFF, 0, 0, 0xFF, 0x80}); },
     2, 1, {0x302010, 0xFF0000}},
    {"rgba32_v5_alpha_over_white",
     [] {
         return makeBmp(windowsInfoHeader(124, 3, 1, 32, kBitFields, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), {},
                        {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 128});
     },
     3, 1, {0xFF0000, 0xFFFFFF, 0x7F7F7F}},
    {"rgba32_alpha_zero_everywhere_is_opaque",
     [] {
         return makeBmp(windowsInfoHeader(124, 2, 1, 32, kBitFields, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), {},
                        {0x30, 0x20, 0x10, 0, 0, 0, 0xFF, 0});
     },
     2, 1, {0x102030, 0xFF0000}},
    {"rgba16_alphabitfields_after_40_header",
     [] {
         return makeBmp(windowsInfoHeader(40, 3, 1, 16, kAlphaBitFields), masksBytes({0x0F00, 0x00F0, 0x000F, 0xF000}),
                        {0xF0, 0xF0, 0xFF, 0x0F, 0x00, 0x8F, 0, 0});
     },
     3, 1, {0x00FF00, 0xFFFFFF, 0xFF7777}},
    {"rgb32_v3_masks_in_header_any_order",
     [] {
         return makeBmp(windowsInfoHeader(56, 1, 1, 32, kBitFields, 0, {0xFF, 0xFF00, 0xFF0000, 0}), {},
                        {0x11, 0x22, 0x33, 0x00});
     },
     1, 1, {0x112233}},
    {"rgb32_v2_ten_bit_channels",
     [] {
         return makeBmp(windowsInfoHeader(52, 1, 1, 32, kBitFields, 0, {0x3FF00000, 0x000FFC00, 0x000003FF}), {},
                        masksBytes({0x3FF00000 | 512}));
     },
     1, 1, {0xFF0080}},
    {"os2v1_three_byte_palette_shorter_than_256",
     [] { return makeBmp(os2v1Header(3, 1, 8), paletteBytes({0x112233, 0xAABBCC}, 3), {1, 0, 5, 0}); },
     3, 1, {0xAABBCC, 0x112233, 0x000000}},
    {"os2v2_64_header_pal4",
     [] { return makeBmp(windowsInfoHeader(64, 2, 1, 4, kRgb), paletteBytes(kPal4), {0x21, 0, 0, 0}); },
     2, 1, {0x00FF00, 0xAABBCC}},
    {"os2v2_16_header_palette_ends_at_pixels",
     [] { return makeBmp(os2v2ShortHeader(2, 1, 8), paletteBytes({0x112233, 0xAABBCC}), {1, 0, 0, 0}); },
     2, 1, {0xAABBCC, 0x112233}},
    {"pixels_after_a_gap",
     [] {
         Bytes gap(10, 0xEE);
         return makeBmp(windowsInfoHeader(40, 1, 1, 24, kRgb), gap, {1, 2, 3, 0});
     },
     1, 1, {0x030201}},
    {"rle8_runs_literals_delta_clipping",
     [] {
         Bytes codes = {
             0x06, 0x01, 0x00, 0x00,                   // bottom: a run of 6 cut at the edge, end of line
             0x00, 0x03, 0x02, 0x03, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, // literal of 3 (padded), run of 1
             0x00, 0x02, 0x02, 0x00, 0x02, 0x03, 0x00, 0x01,             // delta 2 right, run of 2, end
         };
         return makeBmp(windowsInfoHeader(40, 4, 3, 8, kRle8, 4), paletteBytes(kPal4), codes);
     },
     4, 3, {W, W, 0xFF00FF, 0xFF00FF, 0x00FF00, 0xFF00FF, 0x00FF00, 0xAABBCC, 0xAABBCC, 0xAABBCC, 0xAABBCC, 0xAABBCC}},
    {"rle4_nibble_runs_and_odd_literal",
     [] {
         Bytes codes = {
             0x05, 0x12, 0x00, 0x00,                   // 1 2 1 2 1, end of line
             0x00, 0x05, 0x34, 0x56, 0x70, 0x00,       // literal 3 4 5 6 7 in 3 bytes, padded
             0x00, 0x01,                               // end of bitmap
         };
         return makeBmp(windowsInfoHeader(40, 6, 2, 4, kRle4, 8), paletteBytes(kPal8), codes);
     },
     6, 2, {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, W, 0x100000, 0x001000, 0x100000, 0x001000, 0x100000, W}},
    {"rle24_os2_literal_padded_and_runs",
     [] {
         Bytes codes = {
             0x00, 0x03, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0x00, // literal of 3 colours, padded
             0x01, 0x01, 0x02, 0x03, 0x00, 0x00,                                     // a run of 1, end of line
             0x02, 0xAA, 0xBB, 0xCC, 0x00, 0x01,                                     // a run of 2, end of bitmap
         };
         return makeBmp(windowsInfoHeader(64, 4, 2, 24, 4), {}, codes);
     },
     4, 2, {0xCCBBAA, 0xCCBBAA, W, W, 0x302010, 0x605040, 0x908070, 0x030201}},
    {"rle8_early_end_of_bitmap_leaves_white",
     [] { return makeBmp(windowsInfoHeader(40, 2, 2, 8, kRle8, 2), paletteBytes({0, 0x123456}), {0x01, 0x01, 0x00, 0x01}); },
     2, 2, {W, W, 0x123456, W}},
};

class BmpGood : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpGood, DecodesExactPixels)
{
    const BmpCase& c = GetParam();
    Loaded loaded = loadBytes(c.file());
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.allocations, 1);
    ASSERT_EQ(loaded.width, c.width);
    ASSERT_EQ(loaded.height, c.height);
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(loaded.pixels[i], c.expected[i]) << std::hex << "pixel " << std::dec << i % size_t(c.width) << ","
                                                   << i / size_t(c.width);
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpGood, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::function<Bytes()> file;
    int allocations; // 0: refused from the headers, before any buffer
};
// Test names and failure messages show the case by its name.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }


Bytes rgb24(int32_t width, int32_t height, size_t pixelBytes)
{
    return makeBmp(windowsInfoHeader(40, width, height, 24, kRgb), {}, Bytes(pixelBytes, 0x55));
}

Bytes withField(Bytes file, size_t offset, const Bytes& value)
{
    std::copy(value.begin(), value.end(), file.begin() + long(offset));
    return file;
}

const BadCase kBad[] = {
    {"pixels_truncated", [] { return rgb24(2, 2, 8 + 5); }, 0},
    {"headers_truncated", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0}; }, 0},
    {"header_size_66", [] { return withField(rgb24(1, 1, 4), 14, {66, 0, 0, 0}); }, 0},
    {"planes_2", [] { return withField(rgb24(1, 1, 4), 26, {2, 0}); }, 0},
    {"width_0", [] { return rgb24(0, 1, 4); }, 0},
    {"width_negative", [] { return rgb24(-3, 1, 12); }, 0},
    {"height_0", [] { return rgb24(1, 0, 4); }, 0},
    {"height_int32_min", [] { return rgb24(1, INT32_MIN, 4); }, 0},
    {"bits_3", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 3, kRgb), paletteBytes(kPal8), {0, 0, 0, 0}); }, 0},
    {"rle8_with_4_bits", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 4, kRle8), paletteBytes(kPal4), {0, 1}); }, 0},
    {"rle_top_down", [] { return makeBmp(windowsInfoHeader(40, 1, -1, 8, kRle8, 4), paletteBytes(kPal4), {0, 1}); }, 0},
    {"embedded_jpeg", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 0, 4), {}, {0xFF, 0xD8, 0xFF, 0xD9}); }, 0},
    {"bitfields_24_bits", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 24, kBitFields), masksBytes({1, 2, 4}), {0, 0, 0, 0}); }, 0},
    {"os2v2_huffman", [] { return makeBmp(windowsInfoHeader(64, 8, 1, 1, kBitFields), paletteBytes({0, W}), {0, 0, 0, 0}); }, 0},
    {"pixel_offset_inside_headers", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 24, kRgb), {}, {1, 2, 3, 0}, 20); }, 0},
    {"palette_with_no_room", [] { return makeBmp(windowsInfoHeader(40, 1, 1, 8, kRgb), {}, {0, 0, 0, 0}); }, 0},
    {"over_pixel_limit", [] { return rgb24(3000000, 2000000, 16); }, 0},
    // Run-length data is read through before the picture is allocated.
    {"rle_ends_before_last_row",
     [] { return makeBmp(windowsInfoHeader(40, 2, 3, 8, kRle8, 2), paletteBytes({0, W}), {0x02, 0x01, 0x00, 0x00, 0x01}); }, 0},
};

class BmpBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(BmpBad, IsInvalidPicture)
{
    Loaded loaded = loadBytes(GetParam().file());
    EXPECT_EQ(loaded.status, LoadStatus::invalidPicture);
    EXPECT_EQ(loaded.allocations, GetParam().allocations);
}

INSTANTIATE_TEST_SUITE_P(Refused, BmpBad, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid file is either refused or, once all pixel bytes
// are there, decoded: a cut file never loads with missing pixels.
TEST(BmpTruncation, EveryPrefixOfAFileIsRefusedUntilThePixelsAreComplete)
{
    Bytes file = makeBmp(windowsInfoHeader(40, 3, 2, 8, kRgb, 4), paletteBytes(kPal4), {1, 2, 3, 0, 3, 2, 1, 0});
    const size_t lastPixel = file.size() - 1; // the final padding byte may be missing
    for (size_t length = 0; length < file.size(); ++length) {
        Bytes prefix(file.begin(), file.begin() + long(length));
        Loaded loaded = loadBytes(prefix);
        EXPECT_EQ(loaded.status, length >= lastPixel ? LoadStatus::ok : LoadStatus::invalidPicture) << length;
    }
}

} // namespace
