// The sizing arithmetic on designs that real faces do not show: no Windows
// metrics at all, and cells too small for the bars.
#include "platform/gdi/font/cell_metrics.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CellMetrics, PixelsPerEmStayInRange)
{
    font::DesignMetrics noWin; // a face without OS/2 or hhea ascent
    noWin.unitsPerEm = 1000;
    struct Case {
        int32_t height;
        int32_t ppem;
    } const cases[] = {
        {0, 16}, {16, 16}, {1, 1}, {-1, 1}, {INT32_MIN, font::kMaxPixelsPerEm}, {INT32_MAX, font::kMaxPixelsPerEm},
    };
    for (const Case& c : cases) EXPECT_EQ(font::pixelsPerEm(c.height, noWin), c.ppem) << c.height;

    font::DesignMetrics tall; // a cell of twice the em
    tall.unitsPerEm = 1000;
    tall.winAscent = 1500;
    tall.winDescent = 500;
    EXPECT_EQ(font::pixelsPerEm(20, tall), 10);
    EXPECT_EQ(font::pixelsPerEm(1, tall), 1); // half a pixel rounds up, never to 0
    EXPECT_EQ(font::pixelsPerEm(-20, tall), 20);
}

// A cell height picks the rounded em size, or the one below when the cell
// of the rounded size is taller than asked (Liberation Sans: 2048 units per
// em, a cell of 1854 + 434).
TEST(CellMetrics, CellHeightsPickNoSizeWithATallerCell)
{
    font::DesignMetrics sans;
    sans.unitsPerEm = 2048;
    sans.winAscent = 1854;
    sans.winDescent = 434;
    struct Case {
        int32_t height, ppem;
    } const cases[] = {
        {14, 12}, // 12.53 rounds to 13, whose cell is 14.52: 15
        {33, 29}, // 29.54 rounds to 30, whose cell is 33.52: 34
        {12, 11}, // 10.74 rounds to 11, whose cell is 12.29: 12
        {0, 14},  // the default cell of 16: 14.32 rounds to 14, cell 15.64
        {1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(font::pixelsPerEm(c.height, sans), c.ppem) << c.height;
}

TEST(CellMetrics, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(font::scaleDesign(1024, 1, 2048), 1);
    EXPECT_EQ(font::scaleDesign(-1024, 1, 2048), -1);
    EXPECT_EQ(font::scaleDesign(1023, 1, 2048), 0);
    EXPECT_EQ(font::scaleDesign(65535, font::kMaxPixelsPerEm, 16), 134211584); // past 32 bits on the way
    EXPECT_EQ(font::scaleDesign(5, 3, 0), 0); // a broken face has no scale
}

TEST(CellMetrics, BarsStayInsideTinyCells)
{
    font::DesignMetrics d;
    d.unitsPerEm = 2048;
    d.winAscent = 1854;
    d.winDescent = 434;
    d.underlinePosition = -600; // far below the descent
    d.underlineThickness = 150;
    d.strikeoutPosition = 3000; // far above the ascent
    d.strikeoutSize = 102;
    for (int32_t ppem : {1, 2, 5, 24}) {
        SCOPED_TRACE(ppem);
        const font::TextMetrics m = font::scaledMetrics(d, ppem);
        for (const font::Bar& b : {font::underlineBar(d, ppem, m, 30), font::strikeOutBar(d, ppem, m, 30)}) {
            EXPECT_EQ(b.left, 0);
            EXPECT_EQ(b.right, 30);
            EXPECT_GE(b.top, 0);
            EXPECT_LE(b.bottom, std::max(1, m.height));
            EXPECT_LT(b.top, b.bottom);
        }
    }
}

} // namespace
