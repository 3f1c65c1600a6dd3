// Every measured line of the reference implementation through the font
// engine: the extent exactly, and the text metrics that follow from the
// same sizing rules.
#include "platform/gdi/font/font_engine.h"
#include "reference_metrics.h"
#include "text_fonts.h"

#include <gtest/gtest.h>

namespace {

using text_test::ReferenceLine;

class ReferenceMetricsTest : public testing::TestWithParam<ReferenceLine> {};

TEST_P(ReferenceMetricsTest, MatchesReference)
{
    const ReferenceLine& ref = GetParam();
    text_test::requireReferenceFaces();
    font::FontRequest request;
    request.height = ref.height;
    request.italic = ref.italic;
    request.underline = ref.underline;
    request.strikeOut = ref.strikeOut;
    request.faceName = ref.font;
    auto font = font::openFont(request);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyName(), text_test::familyFor(ref.face));

    int32_t cx = -1, cy = -1;
    font->measure(reinterpret_cast<const uint8_t*>(ref.text.data()), ref.text.size(), &cx, &cy);
    EXPECT_EQ(cx, ref.cx);
    EXPECT_EQ(cy, ref.cy);

    const font::TextMetrics& m = font->metrics();
    EXPECT_EQ(m.height, ref.tmHeight);
    EXPECT_EQ(m.ascent, ref.tmAscent);
    EXPECT_EQ(m.descent, ref.tmDescent);
    EXPECT_EQ(m.internalLeading, ref.tmInternalLeading);
    EXPECT_EQ(m.externalLeading, ref.tmExternalLeading);
    EXPECT_EQ(m.aveCharWidth, ref.tmAveCharWidth);
    EXPECT_EQ(m.maxCharWidth, ref.tmMaxCharWidth);
    EXPECT_EQ(m.weight, ref.tmWeight);
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceMetricsTest, testing::ValuesIn(text_test::readReferenceMetrics()),
                         [](const testing::TestParamInfo<ReferenceLine>& info) { return info.param.caseName; });

// Cell heights whose rounded em size would make a taller cell take the em
// size below: a cell of 14 is the font of 12 pixels per em (the reference
// measures "Hello, World!" at character height 12 as 70 x 14), a cell of 33
// the one of 29, whose cell is 32.
TEST(CellHeightRequests, NeverGrowPastTheCellAskedFor)
{
    text_test::requireReferenceFaces();
    struct Case {
        int32_t height, sameAsHeight, cell;
    } const cases[] = {{14, -12, 14}, {33, -29, 32}};
    const uint8_t* text = reinterpret_cast<const uint8_t*>("Hello, World!");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        font::FontRequest request;
        request.faceName = "Arial";
        request.height = c.height;
        auto byCell = font::openFont(request);
        request.height = c.sameAsHeight;
        auto byEm = font::openFont(request);
        ASSERT_TRUE(byCell && byEm);
        EXPECT_EQ(byCell->metrics().height, c.cell);
        int32_t cx[2], cy[2];
        byCell->measure(text, 13, &cx[0], &cy[0]);
        byEm->measure(text, 13, &cx[1], &cy[1]);
        EXPECT_EQ(cy[0], c.cell);
        EXPECT_EQ(cx[0], cx[1]);
        EXPECT_EQ(cy[0], cy[1]);
    }
}

TEST(ReferenceMetricsFile, IsThere)
{
    // An unreadable file would leave the suite above silently empty.
    EXPECT_FALSE(text_test::readReferenceMetrics().empty());
}

} // namespace
