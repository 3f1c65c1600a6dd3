// Text through the graphics calls: the opaque box is exactly the measured
// extent, transparent text keeps the background, text is clipped at the
// bitmap's edges, and the default font is the one a height-0 "Arial" gives.
#include "platform/gdi/gdi.h"
#include "tests/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

const char kText[] = "Hello, World!";

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font_ = CreateFontA(-24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, "Arial");
        ASSERT_NE(font_, 0u) << "no fonts installed";
    }
    void TearDown() override { DeleteObject(font_); }
    SIZE extentIn(TestCanvas& c)
    {
        SIZE size{0, 0};
        EXPECT_TRUE(GetTextExtentPointA(c.dc, kText, int32_t(std::strlen(kText)), &size));
        return size;
    }
    HFONT font_ = 0;
};

} // namespace

TEST_F(TextTest, OpaqueModeFillsExactlyTheExtentBox)
{
    TestCanvas c(220, 50);
    HGDIOBJ old = SelectObject(c.dc, font_);
    const SIZE size = extentIn(c);
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    SetBkColor(c.dc, 0x0000FF00);
    SetTextColor(c.dc, 0x00FF0000);
    EXPECT_TRUE(TextOutA(c.dc, 5, 7, kText, int32_t(std::strlen(kText))));
    bool sawInk = false;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const bool inBox = x >= 5 && x < 5 + size.cx && y >= 7 && y < 7 + size.cy;
            if (!inBox) {
                ASSERT_EQ(c.at(x, y), kSentinel) << x << "," << y;
            } else {
                ASSERT_NE(c.at(x, y), kSentinel) << x << "," << y;
            }
            sawInk |= c.at(x, y) == 0x0000FF;
        }
    EXPECT_TRUE(sawInk) << "no pixel in the text colour";
    SelectObject(c.dc, old);
}

TEST_F(TextTest, TransparentModeKeepsTheBackground)
{
    TestCanvas c(220, 50);
    HGDIOBJ old = SelectObject(c.dc, font_);
    const SIZE size = extentIn(c);
    SetBkMode(c.dc, TRANSPARENT);
    EXPECT_TRUE(TextOutA(c.dc, 5, 7, kText, int32_t(std::strlen(kText))));
    size_t changed = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (c.at(x, y) == kSentinel) continue;
            ++changed;
            EXPECT_TRUE(x >= 4 && x < 5 + size.cx && y >= 7 && y < 7 + size.cy) << x << "," << y;
        }
    EXPECT_GT(changed, 100u);
    EXPECT_LT(changed, size_t(size.cx) * size.cy / 2) << "the gaps between strokes keep their colour";
    SelectObject(c.dc, old);
}

TEST_F(TextTest, ClipsAtEveryEdge)
{
    TestCanvas c(30, 20);
    HGDIOBJ old = SelectObject(c.dc, font_);
    const int n = int(std::strlen(kText));
    const POINT kOrigins[] = {{-10, -10}, {25, 15}, {-40, 5}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
                              {INT32_MAX - 5, 0}};
    for (const POINT& at : kOrigins) EXPECT_TRUE(TextOutA(c.dc, at.x, at.y, kText, n)) << at.x << "," << at.y;
    SelectObject(c.dc, old);
}

TEST_F(TextTest, DefaultFontAndArgumentChecks)
{
    TestCanvas c(10, 10);
    SIZE byDefault{0, 0}, byRequest{0, 0};
    EXPECT_TRUE(GetTextExtentPointA(c.dc, kText, 13, &byDefault));
    HFONT arial0 = CreateFontA(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, arial0);
    EXPECT_TRUE(GetTextExtentPointA(c.dc, kText, 13, &byRequest));
    EXPECT_EQ(byDefault.cx, byRequest.cx);
    EXPECT_EQ(byDefault.cy, byRequest.cy);
    SIZE empty{5, 5};
    EXPECT_TRUE(GetTextExtentPointA(c.dc, "", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, 0);
    EXPECT_TRUE(TextOutA(c.dc, 0, 0, "", 0));
    EXPECT_EQ(c.count(kSentinel), 100u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, kText, -1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetTextExtentPointA(c.dc, nullptr, 3, &empty));
    EXPECT_FALSE(GetTextExtentPointA(c.dc, kText, 3, nullptr));
    // A null face name falls back like an unknown one; an overlong one is cut.
    HFONT unnamed = CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, nullptr);
    EXPECT_NE(unnamed, 0u);
    DeleteObject(unnamed);
    const std::string longName(5000, 'A');
    HFONT overlong = CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, longName.c_str());
    EXPECT_NE(overlong, 0u);
    DeleteObject(overlong);
    SelectObject(c.dc, old);
    DeleteObject(arial0);
}
