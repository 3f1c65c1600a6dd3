// The one BMP header reader: fields in file order, OS/2 1.x's 16-bit sizes,
// masks inside the longer Windows headers, and zeros past what the header's
// size or the bytes given reach. Judging the fields is its callers' work.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/picture/bmp_headers.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// "BM", the file header, then an information header of infoSize bytes whose
// fields count up (width 0x1001, height 0x1002, ...).
std::vector<uint8_t> headers(uint32_t infoSize)
{
    std::vector<uint8_t> b(14 + infoSize, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, 5000);
    put32(b, 10, 14 + infoSize);
    put32(b, 14, infoSize);
    if (infoSize == 12) {
        put16(b, 18, 0xFFF0); // 16-bit sizes, without sign
        put16(b, 20, 0x0102);
        put16(b, 22, 1);
        put16(b, 24, 24);
        return b;
    }
    for (uint32_t offset = 4; offset + 4 <= infoSize; offset += 4) put32(b, 14 + offset, 0x1000 + offset / 4);
    return b;
}

TEST(BmpHeaders, CoreHeaderHasSixteenBitSizesAndNothingPastTheDepth)
{
    bmp::BmpHeaders h;
    ASSERT_TRUE(bmp::readBmpHeaders(headers(12), h));
    EXPECT_TRUE(h.coreHeader());
    EXPECT_EQ(h.width, 0xFFF0);
    EXPECT_EQ(h.height, 0x0102);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, 24);
    EXPECT_EQ(h.compression, bmp::kRgb);
    EXPECT_EQ(h.pixelOffset, 26u);
    EXPECT_EQ(h.headersLength(), 26u);
}

TEST(BmpHeaders, WindowsHeadersReadTheirFieldsAndTheMasksTheyHold)
{
    bmp::BmpHeaders h;
    ASSERT_TRUE(bmp::readBmpHeaders(headers(124), h));
    EXPECT_EQ(h.fileSize, 5000u);
    EXPECT_EQ(h.width, 0x1001);
    EXPECT_EQ(h.height, 0x1002);
    EXPECT_EQ(h.planes, 0x1003); // planes and depth share one 32-bit word here
    EXPECT_EQ(h.bitCount, 0);
    EXPECT_EQ(h.compression, 0x1004u);
    EXPECT_EQ(h.colorsUsed, 0x1008u);
    EXPECT_EQ(h.masks[0], 0x100Au);
    EXPECT_EQ(h.masks[3], 0x100Du);

    // A 52-byte header ends before the alpha mask; a 40-byte one before all.
    ASSERT_TRUE(bmp::readBmpHeaders(headers(52), h));
    EXPECT_EQ(h.masks[2], 0x100Cu);
    EXPECT_EQ(h.masks[3], 0u);
    ASSERT_TRUE(bmp::readBmpHeaders(headers(40), h));
    EXPECT_EQ(h.colorsImportant, 0x1009u);
    EXPECT_EQ(h.masks[0], 0u);
}

TEST(BmpHeaders, FieldsPastTheBytesGivenAreZeroAndTooFewBytesAreRefused)
{
    std::vector<uint8_t> b = headers(40);
    bmp::BmpHeaders h;
    // The prefix alone: the size is known, no field of the header yet.
    ASSERT_TRUE(bmp::readBmpHeaders(std::span(b.data(), bmp::kHeadersPrefixBytes), h));
    EXPECT_EQ(h.infoSize, 40u);
    EXPECT_EQ(h.width, 0);
    ASSERT_TRUE(bmp::readBmpHeaders(std::span(b.data(), 14 + 12), h));
    EXPECT_EQ(h.height, 0x1002);
    EXPECT_EQ(h.planes, 0); // its word ends past the bytes given
    EXPECT_FALSE(bmp::readBmpHeaders(std::span(b.data(), bmp::kHeadersPrefixBytes - 1), h));
}

} // namespace
