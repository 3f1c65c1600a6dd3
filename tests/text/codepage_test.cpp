// The Windows-1252 code page: every byte round-trips, the table's odd
// corners map where they should, and what it cannot hold becomes '?'
// without changing the length.
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string wide = codepage::fromAnsi(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(codepage::toAnsi(wide), all);
}

struct Mapping {
    uint8_t byte;
    char16_t unit;
};

// The ends and a few inner points of the 0x80-0x9F block, Latin-1, and the
// five bytes 1252 leaves undefined (their C1 controls).
const Mapping kMappings[] = {
    {0x41, u'A'},    {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x82, 0x201A}, {0x8C, 0x0152},
    {0x99, 0x2122},  {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x81, 0x0081},
    {0x8D, 0x008D},  {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
};

TEST(CodePage, MapsBothWays)
{
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(m.byte));
        EXPECT_EQ(codepage::unicodeOf(m.byte), m.unit);
        EXPECT_EQ(static_cast<uint8_t>(codepage::ansiOf(m.unit)), m.byte);
    }
}

TEST(CodePage, WhatItCannotHoldBecomesDefaultCharacter)
{
    // U+0080 and U+009F are C1 controls that 1252 gives other meanings to;
    // U+0100 is just past Latin-1; U+FFFD is the replacement character.
    for (char16_t unit : {char16_t(0x0080), char16_t(0x009F), char16_t(0x0100), char16_t(0x20AD), char16_t(0xFFFD)}) {
        EXPECT_EQ(codepage::ansiOf(unit), '?') << std::hex << int(unit);
    }
    // One byte per 16-bit unit: a surrogate pair (U+1F600) gives two.
    EXPECT_EQ(codepage::toAnsi(u"a\U0001F600b"), "a??b");
    EXPECT_EQ(codepage::toAnsi(u"caf\u00E9 \u0416\u20AC"), "caf\xE9 ?\x80");
}

TEST(CodePage, KeepsEmbeddedNulAndEmptyText)
{
    EXPECT_EQ(codepage::toAnsi(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(codepage::fromAnsi(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(codepage::toAnsi(u""), "");
    EXPECT_EQ(codepage::fromAnsi(""), u"");
}

} // namespace
