// The GIF decoder: the first image on its logical screen, transparency,
// interlacing, and the files it must refuse.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

using namespace picture_test;
using picture::LoadStatus;

namespace {

constexpr uint32_t W = 0xFFFFFF;

GifSpec smallImage()
{
    GifSpec spec{3, 2, 0, 0, 3, 2, {0x102030, 0xA0B0C0, 0x00FF00}};
    spec.tableBits = 2;
    spec.indexes = {0, 1, 2, 2, 1, 0};
    return spec;
}

TEST(GifLoad, DecodesTheImageExactly)
{
    Loaded loaded = loadBytes(makeGif(smallImage()));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.allocations, 1);
    ASSERT_EQ(loaded.width, 3);
    ASSERT_EQ(loaded.height, 2);
    EXPECT_EQ(loaded.pixels, (std::vector<uint32_t>{0x102030, 0xA0B0C0, 0x00FF00, 0x00FF00, 0xA0B0C0, 0x102030}));
}

// A 2x2 image at (1,1) on a 4x3 screen: the rest of the screen is white,
// the transparent index is white, an index past the 2-entry table is black.
TEST(GifLoad, PlacesTheImageOnTheScreenOverWhite)
{
    GifSpec spec{4, 3, 1, 1, 2, 2, {0x123456, 0x654321}};
    spec.transparent = 1;
    spec.indexes = {0, 1, 7, 0};
    Loaded loaded = loadBytes(makeGif(spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    ASSERT_EQ(loaded.width, 4);
    ASSERT_EQ(loaded.height, 3);
    EXPECT_EQ(loaded.pixels, (std::vector<uint32_t>{W, W, W, W, W, 0x123456, W, W, W, 0x000000, 0x123456, W}));
}

TEST(GifLoad, WidensTheScreenToHoldTheWholeImage)
{
    GifSpec spec{2, 1, 1, 0, 3, 2, {0x000000, 0x0000FF}};
    spec.indexes = {1, 1, 1, 0, 0, 0};
    Loaded loaded = loadBytes(makeGif(spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    ASSERT_EQ(loaded.width, 4);
    ASSERT_EQ(loaded.height, 2);
    EXPECT_EQ(loaded.pixels, (std::vector<uint32_t>{W, 0xFF, 0xFF, 0xFF, W, 0, 0, 0}));
}

// Rows stored in the four interlace passes land in picture order.
TEST(GifLoad, InterlacedRowsAreReordered)
{
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < 16; ++i) colors.push_back(i * 0x101010);
    GifSpec spec{1, 10, 0, 0, 1, 10, colors};
    spec.tableBits = 4;
    spec.interlaced = true;
    // Passes: rows 0, 8; 4; 2, 6; 1, 3, 5, 7, 9. Each row's index is its number.
    spec.indexes = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    Loaded loaded = loadBytes(makeGif(spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(loaded.at(0, y), uint32_t(y) * 0x101010) << "row " << y;
}

TEST(GifLoad, ReadsOnlyTheFirstFrame)
{
    GifSpec spec = smallImage();
    spec.secondFrame = true;
    Loaded loaded = loadBytes(makeGif(spec));
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.at(1, 0), 0xA0B0C0u);
}

TEST(GifLoad, RefusesDamagedFiles)
{
    Bytes good = makeGif(smallImage());
    GifSpec noTable = smallImage();
    noTable.tableBits = 0;
    GifSpec zeroSized = smallImage();
    zeroSized.width = 0;
    zeroSized.indexes.clear();
    Bytes trailerOnly(good.begin(), good.begin() + 13 + 12);
    trailerOnly.push_back(0x3B);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"cut in the image data", Bytes(good.begin(), good.end() - 6)},
        {"cut in the screen descriptor", Bytes(good.begin(), good.begin() + 9)},
        {"no image before the trailer", trailerOnly},
        {"no colour table", makeGif(noTable)},
        {"image of width 0", makeGif(zeroSized)},
    };
    for (const auto& c : cases) {
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, LoadStatus::invalidPicture) << c.name;
        EXPECT_LE(loaded.allocations, 1) << c.name;
    }
}

} // namespace
