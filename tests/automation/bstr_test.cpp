// BSTR layout as other hosts read it: the 32-bit byte count before the
// text, the NUL after it, and the null BSTR as the empty text.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/automation/automation.h"

TEST(Bstr, LayoutIsByteCountThenTextThenNul)
{
    BSTR text = SysAllocString(u"Kanvo");
    ASSERT_NE(text, nullptr);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    EXPECT_EQ(text[5], u'\0');
    EXPECT_EQ(std::u16string(text), u"Kanvo");
    SysFreeString(text);
}

TEST(Bstr, EmbeddedNulsAndNullTextKeepTheirLength)
{
    const char16_t withNul[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], u'b');
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(zeroed[i], 0);
    SysFreeString(zeroed);
}

TEST(Bstr, OddByteLengthIsStillTerminated)
{
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(reinterpret_cast<char*>(bytes)[3], 0);
    EXPECT_EQ(reinterpret_cast<char*>(bytes)[4], 0);
    SysFreeString(bytes);
}

TEST(Bstr, NullAndHugeRequests)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A length whose byte count does not fit the 32-bit prefix is refused,
    // not wrapped into a short block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}
