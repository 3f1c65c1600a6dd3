// The GIF reader: good files give libjpeg's own bytes for the first image's
// picture; damaged data decodes with the first warning before and after the
// start of compression; refused files give their one message.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/harness.h"

using namespace converter_test;

namespace {

std::vector<uint32_t> palette(int n)
{
    std::vector<uint32_t> table;
    for (int i = 0; i < n; ++i) table.push_back(paletteColor(i));
    return table;
}

std::vector<uint8_t> pattern(int width, int height, int colors, uint32_t seed = 1)
{
    std::vector<uint8_t> v;
    uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // Runs and noise, so strings of many lengths occur.
            v.push_back(uint8_t(((x / 3 + y) % 5 == 0 ? (state >> 16) : uint32_t(x / 4 + y / 2)) % uint32_t(colors)));
        }
    return v;
}

GifSpec gif(int width, int height, int colors, int minCodeSize = 8)
{
    GifSpec spec;
    spec.width = width;
    spec.height = height;
    spec.globalTable = palette(colors);
    spec.minCodeSize = minCodeSize;
    spec.indexes = pattern(width, height, colors);
    return spec;
}

template <typename F>
GifSpec with(GifSpec spec, F change)
{
    change(spec);
    return spec;
}

struct GoodCase {
    const char* name;
    GifSpec spec;
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

std::vector<GoodCase> goodCases()
{
    return {
        {"sequential", gif(23, 17, 256)},
        {"interlaced_h5", with(gif(7, 5, 256), [](GifSpec& s) { s.interlaced = true; })},
        {"interlaced_h1", with(gif(9, 1, 256), [](GifSpec& s) { s.interlaced = true; })},
        {"interlaced_h13", with(gif(11, 13, 256), [](GifSpec& s) { s.interlaced = true; })},
        {"interlaced_large", with(gif(190, 97, 256), [](GifSpec& s) { s.interlaced = true; })},
        {"min_code_2", gif(31, 9, 4, 2)},
        {"min_code_11", gif(30, 9, 256, 11)},
        {"local_over_global", with(gif(13, 7, 256), [](GifSpec& s) { s.localTable = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456}; })},
        {"local_only", with(gif(13, 7, 16), [](GifSpec& s) { s.localTable = s.globalTable, s.globalTable.clear(); })},
        {"no_tables_black", with(gif(8, 8, 16), [](GifSpec& s) { s.globalTable.clear(); })},
        {"indexes_past_table_black", with(gif(16, 4, 4), [](GifSpec& s) {
             for (size_t i = 0; i < s.indexes.size(); i += 2) s.indexes[i] = uint8_t(200 + i % 50);
         })},
        {"one_byte_sub_blocks", with(gif(37, 21, 256), [](GifSpec& s) { s.subBlockSize = 1; })},
        {"table_fills_and_clears", gif(200, 120, 256)},
        {"table_stays_full", with(gif(200, 120, 256), [](GifSpec& s) { s.data = lzwEncode(s.indexes, 8, false); })},
        {"version_90a", with(gif(5, 5, 16), [](GifSpec& s) { s.signature = "GIF90a"; })},
        {"nonsquare_aspect", with(gif(5, 5, 16), [](GifSpec& s) { s.aspect = 1; })},
        {"extensions_before_image", with(gif(6, 4, 16), [](GifSpec& s) {
             s.beforeImage = {'!', 0xF9, 4, 1, 0, 0, 0, 0, '!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0, '!', 0x01, 0};
         })},
        {"surplus_pixels_and_frames", with(gif(6, 4, 16), [](GifSpec& s) {
             s.indexes.resize(s.indexes.size() + 40, 3);
         })},
    };
}

class GifGood : public testing::TestWithParam<GoodCase> {};

TEST_P(GifGood, MatchesLibjpegDefaults)
{
    const GifSpec& spec = GetParam().spec;
    auto dir = scratchDir();
    Bytes bytes = makeGif(spec);
    if (std::string(GetParam().name) == "surplus_pixels_and_frames") {
        bytes.pop_back(); // a second, broken frame after the first: never read
        bytes.insert(bytes.end(), {',', 1, 2});
    }
    writeFile(dir / "in.gif", bytes);
    Outcome outcome = convertCaptured(dir / "in.gif", dir / "out.jpg");
    EXPECT_EQ(outcome.result, 243);
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    EXPECT_EQ(readFile(dir / "out.jpg"), referenceJpeg(gifPicture(spec, spec.indexes)));
}

INSTANTIATE_TEST_SUITE_P(Converter, GifGood, testing::ValuesIn(goodCases()), CaseName());

// Damaged data: hand-made code streams with minimum code size 2 (clear 4,
// end 5, 3-bit codes until entry 8 is defined).
struct DamagedCase {
    const char* name;
    int width;
    int height;
    Bytes beforeImage;
    Bytes data;
    std::vector<uint8_t> pixels; // file order
    std::vector<std::string> messages;
    int minCodeSize = 2;
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

using Codes = std::vector<std::pair<int, int>>;
const char* const kCorrupt = "Corrupt data in GIF file";

std::vector<DamagedCase> damagedCases()
{
    return {
        {"no_leading_clear", 3, 1, {}, packCodes(Codes{{1, 3}, {2, 3}, {1, 3}, {5, 4}}), {1, 2, 1}, {}},
        {"clear_runs_act_as_one", 2, 1, {}, packCodes(Codes{{4, 3}, {4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}}), {1, 2}, {}},
        {"code_equal_next_free", 3, 1, {}, packCodes(Codes{{4, 3}, {1, 3}, {6, 3}, {5, 3}}), {1, 1, 1}, {}},
        {"code_above_next_free", 4, 1, {}, packCodes(Codes{{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 4}}), {1, 1, 1, 2}, {kCorrupt}},
        {"corrupt_after_clear", 2, 1, {}, packCodes(Codes{{4, 3}, {6, 3}, {1, 3}, {5, 3}}), {0, 1}, {kCorrupt}},
        {"several_corrupt_codes_one_line", 3, 2, {},
            packCodes(Codes{{4, 3}, {6, 3}, {4, 3}, {7, 3}, {4, 3}, {6, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}),
            {0, 0, 0, 1, 2, 3}, {kCorrupt}},
        {"early_end_code", 4, 2, {}, packCodes(Codes{{4, 3}, {1, 3}, {2, 3}, {5, 3}}), {1, 2, 0, 0, 0, 0, 0, 0},
            {"Premature end of GIF image"}},
        {"only_terminator", 3, 2, {}, {}, {0, 0, 0, 0, 0, 0}, {"Ran out of GIF bits"}},
        {"out_of_bits", 4, 1, {}, packCodes(Codes{{4, 3}, {3, 3}}), {3, 0, 0, 0}, {"Ran out of GIF bits"}},
        {"stray_bytes_then_corrupt", 2, 1, {0x00, 0x00, 'x'}, packCodes(Codes{{4, 3}, {6, 3}, {1, 3}, {5, 3}}), {0, 1},
            {"Bogus char 0x00 in GIF file, ignoring", kCorrupt}},
        // Minimum code size 11: 12-bit codes from the first; raw values
        // above 255 give their low 8 bits.
        {"raw_codes_low_8_bits", 2, 1, {}, packCodes(Codes{{2048, 12}, {300, 12}, {5, 12}, {2049, 12}}), {44, 5}, {}, 11},
    };
}

class GifDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(GifDamaged, DecodesWithFirstWarnings)
{
    const DamagedCase& c = GetParam();
    GifSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.globalTable = palette(256);
    spec.minCodeSize = c.minCodeSize;
    spec.beforeImage = c.beforeImage;
    spec.data = c.data;
    auto dir = scratchDir();
    writeFile(dir / "in.gif", makeGif(spec));
    Outcome outcome = convertCaptured(dir / "in.gif", dir / "out.jpg");
    EXPECT_EQ(outcome.result, 243);
    EXPECT_EQ(outcome.messages, c.messages);
    EXPECT_EQ(readFile(dir / "out.jpg"), referenceJpeg(gifPicture(spec, c.pixels)));
}

INSTANTIATE_TEST_SUITE_P(Converter, GifDamaged, testing::ValuesIn(damagedCases()), CaseName());

Bytes gifBytes(const GifSpec& spec) { return makeGif(spec); }
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

const char* const kEof = "Premature end of input file";

std::vector<RefusedFile> badCases()
{
    GifSpec good = gif(5, 4, 16);
    Bytes goodBytes = gifBytes(good);
    const size_t afterTable = 13 + 16 * 3;
    return {
        {"four_bytes", {'G', 'I', 'F', '8'}, "Not a GIF file"},
        {"gix", gifBytes(with(good, [](GifSpec& s) { s.signature = "GIX89a"; })), "Not a GIF file"},
        {"lowercase_gif", gifBytes(with(good, [](GifSpec& s) { s.signature = "Gif89a"; })), "Not a GIF file"},
        {"screen_cut", prefix(goodBytes, 10), kEof},
        {"colour_table_cut", prefix(goodBytes, 40), kEof},
        {"no_block", prefix(goodBytes, afterTable), kEof},
        {"trailer_first", gifBytes(with(good, [](GifSpec& s) { s.beforeImage = {';'}; })), "Too few images in GIF file"},
        {"extension_cut", [&] {
             Bytes b = prefix(goodBytes, afterTable);
             b.insert(b.end(), {'!', 0xFE, 9, 'a'});
             return b;
         }(), kEof},
        {"descriptor_cut", prefix(goodBytes, afterTable + 5), kEof},
        {"no_code_size", prefix(goodBytes, afterTable + 10), kEof},
        {"code_size_1", gifBytes(with(good, [](GifSpec& s) { s.minCodeSize = 1; })), "Bogus GIF codesize 1"},
        {"code_size_12", gifBytes(with(good, [](GifSpec& s) { s.minCodeSize = 12; })), "Bogus GIF codesize 12"},
        {"code_size_0", gifBytes(with(good, [](GifSpec& s) { s.minCodeSize = 0; })), "Bogus GIF codesize 0"},
        {"sub_block_cut", prefix(goodBytes, afterTable + 13), kEof},
        {"sub_blocks_unterminated", gifBytes(with(good, [](GifSpec& s) {
             s.data = packCodes(Codes{{256, 9}, {1, 9}});
             s.terminate = false;
         })),
            kEof},
        {"width_65535", gifBytes(with(good, [](GifSpec& s) { s.width = 65535, s.interlaced = true; })),
            "Maximum supported image dimension is 65500 pixels"},
        // 35 bytes that would otherwise cost 4 GB and a minute of compression.
        {"over_pixel_limit", gifBytes(with(good, [](GifSpec& s) { s.width = s.height = 65500, s.interlaced = true; })),
            "Image of 65500x65500 pixels is over the pixel limit (KANVO_MAX_PIXELS)"},
        {"height_zero", gifBytes(with(good, [](GifSpec& s) { s.height = 0; })), "Empty JPEG image (DNL not supported)"},
        {"width_zero_interlaced", gifBytes(with(good, [](GifSpec& s) { s.width = 0, s.interlaced = true; })),
            "Empty JPEG image (DNL not supported)"},
    };
}

class GifBad : public testing::TestWithParam<RefusedFile> {};

TEST_P(GifBad, FailsWithOneMessage) { expectRefused(GetParam(), scratchDir()); }

INSTANTIATE_TEST_SUITE_P(Converter, GifBad, testing::ValuesIn(badCases()), CaseName());

} // namespace
