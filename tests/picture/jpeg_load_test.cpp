// The JPEG decoder: grey, colour, CMYK plain and Adobe-inverted, YCCK,
// progressive; truncated files refused. Pictures are solid 8x8 blocks, which
// JPEG keeps to within a few levels, so colours compare with a tolerance.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace picture_test;
using picture::LoadStatus;

namespace {

constexpr int kTolerance = 4;

// Two 8x8 blocks side by side, each of one sample value (components bytes).
JpegSpec twoBlocks(int components, const std::vector<uint8_t>& left, const std::vector<uint8_t>& right)
{
    JpegSpec spec{16, 8, components};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::vector<uint8_t>& block = x < 8 ? left : right;
            spec.samples.insert(spec.samples.end(), block.begin(), block.end());
        }
    return spec;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected)
{
    if (actual >> 24) return ::testing::AssertionFailure() << "the fourth byte is set: " << std::hex << actual;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF));
        if (d > kTolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

struct JpegCase {
    const char* name;
    JpegSpec spec;
    uint32_t left, right;
};
// Test names and failure messages show the case by its name.
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }


JpegSpec progressive(JpegSpec spec)
{
    spec.progressive = true;
    return spec;
}

JpegSpec adobe(JpegSpec spec)
{
    spec.adobe = true;
    return spec;
}

JpegSpec ycck(JpegSpec spec)
{
    spec.ycck = true;
    return spec;
}

const JpegCase kCases[] = {
    {"grey", twoBlocks(1, {77}, {200}), 0x4D4D4D, 0xC8C8C8},
    {"colour", twoBlocks(3, {255, 0, 0}, {20, 200, 90}), 0xFF0000, 0x14C85A},
    {"colour_progressive", progressive(twoBlocks(3, {255, 0, 0}, {20, 200, 90})), 0xFF0000, 0x14C85A},
    // Ink amounts: full magenta and yellow make red; half black alone is grey.
    {"cmyk_plain", twoBlocks(4, {0, 255, 255, 0}, {0, 0, 0, 128}), 0xFF0000, 0x7F7F7F},
    // Adobe's files store 255 - ink: the same colours from inverted samples.
    {"cmyk_adobe_inverted", adobe(twoBlocks(4, {255, 0, 0, 255}, {255, 255, 255, 127})), 0xFF0000, 0x7F7F7F},
    {"ycck_inverted", ycck(twoBlocks(4, {255, 0, 0, 255}, {255, 255, 255, 127})), 0xFF0000, 0x7F7F7F},
};

class JpegVariants : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegVariants, DecodeTheirColours)
{
    const JpegCase& c = GetParam();
    Loaded loaded = loadBytes(makeJpeg(c.spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.allocations, 1);
    ASSERT_EQ(loaded.width, 16);
    ASSERT_EQ(loaded.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(near(loaded.at(x, y), x < 8 ? c.left : c.right)) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(ColourSpaces, JpegVariants, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegLoad, RefusesTruncatedAndDamagedFiles)
{
    JpegSpec big{64, 64, 3};
    for (int i = 0; i < 64 * 64; ++i) big.samples.insert(big.samples.end(), {uint8_t(i), uint8_t(i / 64 * 4), uint8_t(i * 7)});
    Bytes baseline = makeJpeg(big);
    Bytes progressiveFile = makeJpeg(progressive(big));
    ASSERT_EQ(loadBytes(baseline).status, LoadStatus::ok);
    ASSERT_EQ(loadBytes(progressiveFile).status, LoadStatus::ok);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"baseline cut in its scan", Bytes(baseline.begin(), baseline.begin() + long(baseline.size() * 2 / 3))},
        {"baseline without its end marker", Bytes(baseline.begin(), baseline.end() - 2)},
        {"progressive cut in a scan", Bytes(progressiveFile.begin(), progressiveFile.begin() + long(progressiveFile.size() * 2 / 3))},
        {"headers only", Bytes(baseline.begin(), baseline.begin() + 200)},
        {"start marker then junk", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56}},
    };
    for (const auto& c : cases) {
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, LoadStatus::invalidPicture) << c.name;
        EXPECT_LE(loaded.allocations, 1) << c.name;
    }
}

// Each progressive scan costs a pass over the picture; a file of hundreds
// of them is refused, a long but sensible one is not.
TEST(JpegLoad, RefusesFilesWithTooManyScans)
{
    JpegSpec spec{8, 8, 1};
    for (int i = 0; i < 64; ++i) spec.samples.push_back(uint8_t(i * 4));
    spec.acBands = 40; // 451 scans
    EXPECT_EQ(loadBytes(makeJpeg(spec)).status, LoadStatus::ok);
    spec.acBands = 46; // 517 scans
    EXPECT_EQ(loadBytes(makeJpeg(spec)).status, LoadStatus::invalidPicture);
}

} // namespace
