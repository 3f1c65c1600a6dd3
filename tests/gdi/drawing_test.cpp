// Drawing rules that the reference pictures cannot show: tall curves that are
// closed like wide ones, extreme coordinates and widths that clip first,
// flood fills of shapes that would defeat a recursive fill, and the calls'
// parameter checks.
#include "platform/gdi/gdi.h"
#include "tests/gdi/test_canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <random>

namespace {

constexpr COLORREF kRed = 0x000000FF, kBlue = 0x00FF0000;
constexpr uint32_t kRedPixel = 0xFF0000, kBluePixel = 0x0000FF;

// Pixels of the box that are not 4-connected to the outside of the outline.
std::vector<bool> enclosedBy(TestCanvas& c, uint32_t outline)
{
    const int w = c.width(), h = c.height();
    std::vector<bool> outside(size_t(w) * h, false);
    std::deque<std::pair<int, int>> todo;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || outside[size_t(y) * w + x] || c.at(x, y) == outline) return;
        outside[size_t(y) * w + x] = true;
        todo.push_back({x, y});
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    std::vector<bool> enclosed(outside.size());
    for (size_t i = 0; i < outside.size(); ++i)
        enclosed[i] = !outside[i] && c.at(int(i % w), int(i / w)) != outline;
    return enclosed;
}

// The shape drawn in the box (1, 1)-(1 + w, 1 + h) touches all four sides
// of it, is symmetric about both centre lines, and its brush fills exactly
// what its outline encloses.
void expectClosedSymmetricShape(TestCanvas& c, int w, int h, const std::string& what)
{
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 1; x <= w; ++x) top |= c.at(x, 1) == kRedPixel, bottom |= c.at(x, h) == kRedPixel;
    for (int y = 1; y <= h; ++y) left |= c.at(1, y) == kRedPixel, right |= c.at(w, y) == kRedPixel;
    EXPECT_TRUE(top && bottom && left && right) << what << ": outline does not reach every side";
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            ASSERT_EQ(c.at(x, y), c.at(w + 1 - x, y)) << what << " at " << x << "," << y;
            ASSERT_EQ(c.at(x, y), c.at(x, h + 1 - y)) << what << " at " << x << "," << y;
        }
    std::vector<bool> enclosed = enclosedBy(c, kRedPixel), brush = c.maskOf(kBluePixel);
    EXPECT_EQ(enclosed, brush) << what << ": brush differs from the enclosed pixels";
}

} // namespace

// Boxes much taller than wide: the curve walk is carried on to the top row,
// so the shape is closed and whole (the reference engine loses those rows).
TEST(TallCurves, EllipsesAndCornersAreClosed)
{
    const int kSizes[][2] = {{3, 8}, {3, 12}, {4, 7}, {4, 12}, {5, 32}, {6, 40}, {7, 80}, {8, 40}, {9, 150},
                             {10, 80}, {12, 100}, {13, 300}, {16, 200}, {20, 300}, {3, 32}};
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        {
            TestCanvas c(w + 2, h + 2);
            c.pen(kRed);
            c.brush(kBlue);
            EXPECT_TRUE(Ellipse(c.dc, 1, 1, 1 + w, 1 + h));
            expectClosedSymmetricShape(c, w, h, "ellipse " + name);
        }
        {
            // A wide box with tall corners: the brush must reach between the
            // corner columns on the rows the walk was carried on over.
            TestCanvas c(3 * w + 2, h + 2);
            c.pen(kRed);
            c.brush(kBlue);
            EXPECT_TRUE(RoundRect(c.dc, 1, 1, 1 + 3 * w, 1 + h, w, h));
            expectClosedSymmetricShape(c, 3 * w, h, "round rect " + name);
        }
        {
            // A full-circle pie (start = end) covers the whole outline.
            TestCanvas c(w + 2, h + 2);
            c.pen(kRed);
            c.brush(CLR_INVALID);
            EXPECT_TRUE(Arc(c.dc, 1, 1, 1 + w, 1 + h, 1 + w, 1, 1 + w, 1));
            bool top = false, bottom = false;
            for (int x = 1; x <= w; ++x) top |= c.at(x, 1) == kRedPixel, bottom |= c.at(x, h) == kRedPixel;
            EXPECT_TRUE(top && bottom) << "arc " << name;
        }
    }
}

// Boxes 1 or 2 pixels wide: the walk ends on the middle row, and the
// columns above and below it belong to an arc only where its sweep passes
// over the top or under the bottom. Two rays that fall on the same point
// of the middle row give that row's full circle and no column.
TEST(TallCurves, ArcsOfThinBoxesKeepToTheirRays)
{
    struct Column {
        int x, top, bottom; // rows top..bottom, inclusive
    };
    struct Case {
        const char* name;
        bool pie;
        int32_t x1, y1, x2, y2, x3, y3, x4, y4;
        std::vector<Column> drawn;
    };
    // Box 3,13-5,30: 2 x 17 pixels, centre (4, 21).
    const Case kCases[] = {
        {"2 degrees at three o'clock", false, 5, 30, 3, 13, 9000, 20, 300, 9, {{3, 21, 21}, {4, 21, 21}}},
        {"pie of 2 degrees", true, 5, 30, 3, 13, 9000, 20, 300, 9, {{3, 21, 21}, {4, 21, 21}}},
        {"all but those 2 degrees", false, 5, 30, 3, 13, 300, 9, 9000, 20, {{3, 13, 29}, {4, 13, 29}}},
        {"pie of all but 2 degrees", true, 5, 30, 3, 13, 300, 9, 9000, 20, {{3, 13, 29}, {4, 13, 29}}},
        {"up right to up left, over the top", false, 3, 13, 5, 30, 5, 0, 3, 0, {{3, 13, 19}, {4, 13, 21}}},
        {"start = end", false, 3, 13, 5, 30, 9, 21, 9, 21, {{3, 13, 29}, {4, 13, 29}}},
        // Box 3,13-4,30: 1 x 17; every point of the middle row's circle is
        // the centre, so the narrow arc draws nothing at all.
        {"1 pixel wide, 2 degrees", false, 4, 30, 3, 13, 9000, 20, 300, 9, {}},
        {"1 pixel wide, all but 2 degrees", false, 4, 30, 3, 13, 300, 9, 9000, 20, {{3, 13, 29}}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        TestCanvas c(24, 48, 0xFFFFFF);
        c.pen(kRed);
        c.brush(kBlue);
        if (k.pie) {
            EXPECT_TRUE(Pie(c.dc, k.x1, k.y1, k.x2, k.y2, k.x3, k.y3, k.x4, k.y4));
        } else {
            EXPECT_TRUE(Arc(c.dc, k.x1, k.y1, k.x2, k.y2, k.x3, k.y3, k.x4, k.y4));
        }
        std::vector<bool> expected(size_t(24 * 48), false);
        for (const Column& column : k.drawn)
            for (int y = column.top; y <= column.bottom; ++y) expected[size_t(y * 24 + column.x)] = true;
        int differing = 0;
        std::string first;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 24; ++x) {
                if (c.at(x, y) == (expected[size_t(y * 24 + x)] ? kRedPixel : 0xFFFFFF)) continue;
                if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(differing, 0) << "pixels differ, the first at " << first;
    }
}

TEST(Extremes, HugeCoordinatesClipToTheVisiblePart)
{
    TestCanvas c(40, 30);
    c.pen(kRed);
    c.brush(kBlue);
    // A box far larger than the image: all brush, no outline in sight.
    EXPECT_TRUE(Rectangle(c.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_EQ(c.count(kBluePixel), 40u * 30u);
    EXPECT_TRUE(Ellipse(c.dc, -32767, -32767, 32767, 32767));
    EXPECT_EQ(c.count(kBluePixel), 40u * 30u);
    // A 1-pixel diagonal across the whole 32-bit plane: exactly x == y.
    EXPECT_TRUE(MoveToEx(c.dc, INT32_MIN, INT32_MIN, nullptr));
    EXPECT_TRUE(LineTo(c.dc, INT32_MAX, INT32_MAX));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(c.at(x, y) == kRedPixel, x == y) << x << "," << y;
    // Horizontal from far left to far right: the whole row.
    MoveToEx(c.dc, INT32_MIN, 29, nullptr);
    EXPECT_TRUE(LineTo(c.dc, INT32_MAX, 29));
    for (int x = 0; x < 40; ++x) EXPECT_EQ(c.at(x, 29), kRedPixel);
    EXPECT_TRUE(PatBlt(c.dc, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, WHITENESS));
    EXPECT_EQ(c.count(0xFFFFFF), 40u * 30u);
}

TEST(Extremes, WidestPensCoverTheImage)
{
    for (int32_t width : {32767, -32768, 32768}) {
        TestCanvas c(50, 40);
        c.pen(kRed, width);
        MoveToEx(c.dc, -32767, 17, nullptr);
        EXPECT_TRUE(LineTo(c.dc, 32767, 23)) << width;
        EXPECT_EQ(c.count(kRedPixel), 50u * 40u) << width;
    }
}

// Curves and pens beyond the walk's limit are refused rather than walked.
TEST(Extremes, OversizedCurvesFailCleanly)
{
    TestCanvas c(10, 10);
    c.pen(kRed);
    c.brush(kBlue);
    struct Call {
        const char* what;
        BOOL result;
    };
    const Call kCalls[] = {
        {"Ellipse", Ellipse(c.dc, INT32_MIN, 0, INT32_MAX, 10)},
        {"RoundRect", RoundRect(c.dc, 0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX)},
        {"Pie", Pie(c.dc, -(1 << 30), -(1 << 30), 1 << 30, 1 << 30, 0, 0, 1, 1)},
        {"Arc", Arc(c.dc, 0, 0, 1 << 30, 10, 0, 0, 1, 1)},
    };
    for (const Call& call : kCalls) {
        EXPECT_FALSE(call.result) << call.what;
    }
    SetLastError(ERROR_SUCCESS);
    c.pen(kRed, 1 << 30);
    EXPECT_FALSE(LineTo(c.dc, 5, 5));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(c.count(kSentinel), 100u);
    // A huge box with small corners is still a round rectangle.
    EXPECT_TRUE(RoundRect(c.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 20, 20));
    EXPECT_EQ(c.count(kBluePixel), 100u);
}

// A one-pixel-wide serpentine path through a 512x512 image: a fill that
// recursed per pixel or per span would run out of stack.
TEST(FloodFill, SerpentineRegionFillsWithoutRecursion)
{
    const int n = 512;
    TestCanvas c(n, n, 0xFFFFFF);
    for (int x = 1; x < n; x += 2)
        for (int y = 0; y < n; ++y) c.at(x, y) = 0;
    for (int x = 1; x < n; x += 2) c.at(x, (x / 2) % 2 ? 0 : n - 1) = 0xFFFFFF; // gaps at alternate ends
    c.brush(kBlue);
    EXPECT_TRUE(ExtFloodFill(c.dc, 0, 0, 0x00FFFFFF, FLOODFILLSURFACE));
    EXPECT_EQ(c.count(0xFFFFFF), 0u);
    EXPECT_EQ(c.count(kBluePixel), size_t(n) * n / 2 + n / 2);
}

TEST(FloodFill, BorderModeFillsUpToTheBorder)
{
    TestCanvas c(20, 20, 0xFFFFFF);
    c.pen(kRed);
    c.brush(CLR_INVALID);
    Rectangle(c.dc, 2, 2, 18, 18);
    c.at(8, 8) = kBluePixel; // already the fill colour: must not loop
    c.brush(kBlue);
    EXPECT_TRUE(ExtFloodFill(c.dc, 5, 5, kRed, FLOODFILLBORDER));
    EXPECT_EQ(c.count(kBluePixel), 14u * 14u);
    EXPECT_FALSE(ExtFloodFill(c.dc, 2, 2, kRed, FLOODFILLBORDER)) << "seed on the border";
    EXPECT_FALSE(ExtFloodFill(c.dc, 5, 5, kRed, 7)) << "unknown fill type";
}

// A fill that finds no region fails like every other call, with a last
// error the caller can read, not whatever an earlier call left there.
TEST(FloodFill, RefusedSeedsSetTheLastError)
{
    TestCanvas c(10, 10, 0xFFFFFF);
    c.brush(kBlue);
    HDC screen = GetDC(GetDesktopWindow());
    const struct {
        const char* what;
        HDC dc;
        int32_t x, y;
        COLORREF color;
        uint32_t type;
    } kRefused[] = {
        {"seed left of the image", c.dc, -1, 5, 0x00FFFFFF, FLOODFILLSURFACE},
        {"seed below the image", c.dc, 5, 10, 0x00FFFFFF, FLOODFILLSURFACE},
        {"seed of another colour", c.dc, 5, 5, kRed, FLOODFILLSURFACE},
        {"seed on the border colour", c.dc, 5, 5, 0x00FFFFFF, FLOODFILLBORDER},
        {"no pixels to start from", screen, 0, 0, 0x00FFFFFF, FLOODFILLSURFACE},
    };
    for (const auto& call : kRefused) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ExtFloodFill(call.dc, call.x, call.y, call.color, call.type)) << call.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << call.what;
    }
    EXPECT_EQ(c.count(0xFFFFFF), 100u);
    ReleaseDC(GetDesktopWindow(), screen);
}

TEST(PatBlt, RasterOperations)
{
    TestCanvas c(10, 10);
    EXPECT_TRUE(PatBlt(c.dc, 8, 8, -4, -4, BLACKNESS)); // negative sizes extend left and up
    EXPECT_EQ(c.count(0x000000), 16u);
    EXPECT_EQ(c.at(4, 4), 0x000000u);
    c.brush(kBlue);
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 2, PATCOPY));
    EXPECT_EQ(c.count(kBluePixel), 4u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 2, 2, 0x00CC0020)); // a copy from a source: not a pattern operation
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Clipping never moves a pixel: a shape drawn on a small image equals the
// same part of that shape drawn whole on a large one. Random shapes of every
// kind run off all four edges; the skipping of invisible rows and columns
// must not change what is seen.
TEST(Clipping, SmallImageShowsThePartOfTheWholeShape)
{
    constexpr int kW = 64, kH = 48, kOffset = 200, kBig = 464;
    std::mt19937 random(20240611);
    auto coord = [&](int size) { return int(random() % unsigned(size + 240)) - 120; };
    for (int i = 0; i < 300; ++i) {
        const int kind = int(random() % 6);
        int v[8];
        for (int k = 0; k < 8; k += 2) v[k] = coord(kW), v[k + 1] = coord(kH);
        const int penWidth = kind == 0 ? int(random() % 12) - 2 : 1;
        auto draw = [&](TestCanvas& c, int shift) {
            c.pen(kRed, penWidth);
            c.brush(random() % 2 ? kBlue : CLR_INVALID);
            const int x1 = v[0] + shift, y1 = v[1] + shift, x2 = v[2] + shift, y2 = v[3] + shift;
            const int x3 = v[4] + shift, y3 = v[5] + shift, x4 = v[6] + shift, y4 = v[7] + shift;
            switch (kind) {
            case 0: MoveToEx(c.dc, x1, y1, nullptr); LineTo(c.dc, x2, y2); break;
            case 1: Rectangle(c.dc, x1, y1, x2, y2); break;
            case 2: Ellipse(c.dc, x1, y1, x2, y2); break;
            case 3: RoundRect(c.dc, x1, y1, x2, y2, v[4] - v[6], v[5] - v[7]); break;
            case 4: Pie(c.dc, x1, y1, x2, y2, x3, y3, x4, y4); break;
            default: Arc(c.dc, x1, y1, x2, y2, x3, y3, x4, y4); break;
            }
        };
        const auto state = random;
        TestCanvas small(kW, kH), big(kBig, kBig);
        draw(small, 0);
        random = state; // the same brush choice for both
        draw(big, kOffset);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(small.at(x, y), big.at(x + kOffset, y + kOffset))
                    << "shape " << i << " (kind " << kind << ") at " << x << "," << y;
    }
}
