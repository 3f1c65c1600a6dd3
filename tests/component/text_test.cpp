// Text through the component: the drawn ink against the measured cell, the
// reference point, opaque and transparent modes, colour, the settings a new
// load resets, the code-page write-back and the size overflow.
#include <gtest/gtest.h>

#include "tests/component/kanvo_fixture.h"

using namespace kanvo_test;

namespace {

// Not on the line from black to white, so no blend of black text on a white
// box can take its value.
constexpr uint32_t kBackground = 0x8040C0;
constexpr const char* kText = "Kanvo draws: 42!";

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // x1, y1 exclusive
    bool empty() const { return x1 < 0; }
    void add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
    }
};

// The box of pixels that differ from the background.
Box changedBox(const Image& image, uint32_t background)
{
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != background) box.add(x, y);
    return box;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = dir.file("picture.bmp");
        writeBmpFile(picture, filledImage(240, 80, kBackground));
    }
    TempDir dir;
    std::string picture;
};

} // namespace

TEST_F(TextTest, InkLiesInTheMeasuredCellAtTheReferencePoint)
{
    for (int16_t size : {12, 24}) {
        Kanvo k;
        ASSERT_EQ(k.load(picture), S_OK);
        int32_t cx = k.textWidth("Arial", size, kText), cy = k.textHeight("Arial", size, kText);
        ASSERT_GT(cx, 0);
        ASSERT_GT(cy, 0);
        ASSERT_EQ(k.textMode(1), S_OK);
        ASSERT_EQ(k.drawText("Arial", size, 10, 7, kText), S_OK);
        Box ink = changedBox(k.surface(), kBackground);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.x0, 10);
        EXPECT_GE(ink.y0, 7);
        EXPECT_LE(ink.x1, 10 + cx);
        EXPECT_LE(ink.y1, 7 + cy);

        Kanvo moved;
        ASSERT_EQ(moved.load(picture), S_OK);
        ASSERT_EQ(moved.textMode(1), S_OK);
        ASSERT_EQ(moved.drawText("Arial", size, 17, 12, kText), S_OK);
        Box shifted = changedBox(moved.surface(), kBackground);
        EXPECT_EQ(shifted.x0 - ink.x0, 7);
        EXPECT_EQ(shifted.y0 - ink.y0, 5);
        EXPECT_EQ(shifted.x1 - ink.x1, 7);
    }
}

TEST_F(TextTest, OpaqueFillsTheCellTransparentKeepsTheGaps)
{
    struct Row {
        int16_t mode;
        bool transparent;
    } const rows[] = {{0, false}, {-1, true}, {1, true}, {5, true}};
    for (const Row& row : rows) {
        Kanvo k;
        ASSERT_EQ(k.load(picture), S_OK);
        int32_t cx = k.textWidth("Arial", 20, kText), cy = k.textHeight("Arial", 20, kText);
        ASSERT_EQ(k.textMode(row.mode), S_OK);
        ASSERT_EQ(k.drawText("Arial", 20, 5, 5, kText), S_OK);
        Image s = k.surface();
        int backgroundInCell = 0, whiteInCell = 0, changedOutside = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                bool inCell = x >= 5 && x < 5 + cx && y >= 5 && y < 5 + cy;
                uint32_t p = s.at(x, y);
                if (!inCell) changedOutside += p != kBackground;
                if (inCell) backgroundInCell += p == kBackground, whiteInCell += p == 0xFFFFFF;
            }
        }
        EXPECT_EQ(changedOutside, 0) << "mode " << row.mode;
        if (row.transparent) {
            EXPECT_GT(backgroundInCell, cx * cy / 2) << "mode " << row.mode << ": gaps keep the picture";
            EXPECT_EQ(whiteInCell, 0) << "mode " << row.mode;
        } else {
            EXPECT_EQ(backgroundInCell, 0) << "opaque: the cell is filled first";
            EXPECT_GT(whiteInCell, cx * cy / 2) << "with the white background colour";
        }
    }
}

TEST_F(TextTest, InkHasTheTextColour)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.textMode(1), S_OK);
    ASSERT_EQ(k.textColor(0x0000FF), S_OK); // red
    ASSERT_EQ(k.drawText("Arial", 24, 5, 5, "HHHH"), S_OK);
    Image s = k.surface();
    int pureRed = 0;
    for (uint32_t p : s.pixels) {
        if (p == kBackground) continue;
        // Coverage blends the picture towards red: red rises, green and
        // blue fall.
        EXPECT_GE(p >> 16, 0x80u);
        EXPECT_LE((p >> 8) & 0xFF, 0x40u);
        EXPECT_LE(p & 0xFF, 0xC0u);
        pureRed += p == 0xFF0000;
    }
    EXPECT_GT(pureRed, 20) << "full coverage inside the stems";
}

TEST_F(TextTest, NewLoadBringsBackOpaqueBlack)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.textColor(0x0000FF), S_OK);
    ASSERT_EQ(k.textMode(-1), S_OK);
    ASSERT_EQ(k.load(picture), S_OK);
    ASSERT_EQ(k.drawText("Arial", 24, 5, 5, "HHHH"), S_OK);
    Image s = k.surface();
    int black = 0, white = 0, red = 0;
    for (uint32_t p : s.pixels) black += p == 0, white += p == 0xFFFFFF, red += p == 0xFF0000;
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
    EXPECT_EQ(red, 0);
}

TEST_F(TextTest, TextAndFaceComeBackThroughTheCodePage)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    // U+2192 and U+4E2D are not in the code page; U+20AC and U+00E9 are.
    Bstr str(std::u16string(u"a\u2192b\u20AC\u00E9\u4E2D")), face(std::u16string(u"Ari\u2192al"));
    int16_t size = 16, off = 0;
    int32_t params = 0, width = 0;
    ASSERT_EQ(k.object.kanvTextWidth(str.address(), face.address(), &size, &off, &off, &off, &params, &width), S_OK);
    EXPECT_EQ(str.text(), u"a?b\u20AC\u00E9?");
    EXPECT_EQ(face.text(), u"Ari?al");
    Bstr same(std::u16string(u"a?b\u20AC\u00E9?")), sameFace(std::string("Ari?al"));
    int32_t sameWidth = 0;
    ASSERT_EQ(k.object.kanvTextWidth(same.address(), sameFace.address(), &size, &off, &off, &off, &params, &sameWidth),
              S_OK);
    EXPECT_EQ(width, sameWidth) << "the replacements are what is measured";

    int16_t tx = 3, ty = 3;
    Bstr drawn(std::u16string(u"x\u2192y"));
    ASSERT_EQ(k.object.kanvDrawText(drawn.address(), face.address(), &size, &off, &off, &off, &tx, &ty, &params),
              S_OK);
    EXPECT_EQ(drawn.text(), u"x?y");
    Image replaced = k.surface();
    Kanvo plain;
    ASSERT_EQ(plain.load(picture), S_OK);
    ASSERT_EQ(plain.drawText("Ari?al", 16, 3, 3, "x?y"), S_OK);
    EXPECT_EQ(replaced.pixels, plain.surface().pixels);
}

TEST_F(TextTest, NegatedSizeOverflowFailsBeforeAnyFont)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    Bstr str(std::u16string(u"a\u2192b")), face(std::string("Arial"));
    int16_t size = -32768, off = 0, tx = 0, ty = 0;
    int32_t params = 0, result = 5;
    BSTR before = *str.address();
    EXPECT_EQ(k.object.kanvTextWidth(str.address(), face.address(), &size, &off, &off, &off, &params, &result),
              KANVO_E_OVERFLOW);
    EXPECT_EQ(errorDescription(), u"Overflow");
    EXPECT_EQ(k.object.kanvTextHeight(str.address(), face.address(), &size, &off, &off, &off, &params, &result),
              KANVO_E_OVERFLOW);
    EXPECT_EQ(k.object.kanvDrawText(str.address(), face.address(), &size, &off, &off, &off, &tx, &ty, &params),
              KANVO_E_OVERFLOW);
    EXPECT_EQ(*str.address(), before) << "no write-back";
    EXPECT_EQ(str.text(), u"a\u2192b");
    EXPECT_EQ(changedBox(k.surface(), kBackground).empty(), true);
    Kanvo empty;
    EXPECT_EQ(empty.textWidth("Arial", -32768, "x"), 0) << "the guard comes first";
}

TEST_F(TextTest, SizeSignAndParams)
{
    Kanvo k;
    ASSERT_EQ(k.load(picture), S_OK);
    int32_t em12 = k.textHeight("Arial", 12, kText);
    int32_t cell12 = k.textHeight("Arial", -12, kText);
    EXPECT_GT(em12, 12) << "12 asks for a 12-pixel character height; the cell is taller";
    EXPECT_LE(cell12, 12) << "-12 asks for a cell of 12 pixels";
    EXPECT_GT(k.textHeight("Arial", 0, kText), 0) << "0 is the platform's default size";

    Bstr str{std::string(kText)}, face{std::string("Arial")};
    int16_t size = 14, off = 0;
    int32_t widths[3];
    int32_t params[3] = {0, -1, 0x7FFFFFFF};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(k.object.kanvTextWidth(str.address(), face.address(), &size, &off, &off, &off, &params[i],
                                         &widths[i]),
                  S_OK);
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[0], widths[2]);
}
