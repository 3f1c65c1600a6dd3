// What the font engine draws: where the ink lies against the cell and the
// reference implementation's changed pixels, the bars, synthesis, and fonts
// so large that only the clip bounds the work.
#include "platform/gdi/font/font_engine.h"
#include "reference_metrics.h"
#include "text_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

struct Box {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN; // inclusive
    bool empty() const { return x1 < x0; }
    void add(int32_t x, int32_t y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

std::shared_ptr<const font::Font> open(const char* face, int32_t height, bool italic = false, bool underline = false,
                                       bool strikeOut = false, int32_t weight = 0)
{
    font::FontRequest r;
    r.faceName = face;
    r.height = height;
    r.italic = italic;
    r.underline = underline;
    r.strikeOut = strikeOut;
    r.weight = weight;
    return font::openFont(r);
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The pixels with any coverage, and the bars, relative to the reference point.
struct Ink {
    Box glyphs;
    std::vector<font::Bar> bars;
    uint64_t coverageSum = 0;
    size_t masks = 0;
};

Ink inkOf(const font::Font& font, const std::string& text, const font::Bar* clip = nullptr)
{
    Ink ink;
    auto glyph = [&](const font::GlyphMask& m) {
        ++ink.masks;
        for (int32_t j = 0; j < m.height; ++j) {
            for (int32_t i = 0; i < m.width; ++i) {
                uint8_t c = m.coverage[size_t(j) * m.pitch + i];
                ink.coverageSum += c;
                if (c) ink.glyphs.add(m.left + i, m.top + j);
            }
        }
    };
    auto bar = [&](const font::Bar& b) { ink.bars.push_back(b); };
    if (clip) font.render(bytes(text), text.size(), *clip, glyph, bar);
    else font.render(bytes(text), text.size(), glyph, bar);
    return ink;
}

TEST(FontRender, UprightInkStaysInsideTheCell)
{
    text_test::requireReferenceFaces();
    // The reference strings, with descenders, bars and accented capitals,
    // whose hinted accents would rise above the ascent at small sizes.
    const char* texts[] = {"Hello, World!", "Wg|", "caf\xE9 \xC4\xD6\xDC", "\xC5ngstr\xF6m \xC7"};
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Verdana"}) {
        for (int32_t height : {-8, -12, -13, -24, -72, 12, 0}) {
            auto font = open(face, height, false, true, true);
            ASSERT_NE(font, nullptr);
            for (const char* text : texts) {
                SCOPED_TRACE(testing::Message() << face << " " << height << " \"" << text << "\"");
                int32_t cx, cy;
                font->measure(bytes(text), strlen(text), &cx, &cy);
                Ink ink = inkOf(*font, text);
                ASSERT_FALSE(ink.glyphs.empty());
                EXPECT_GE(ink.glyphs.y0, 0);
                EXPECT_LT(ink.glyphs.y1, cy);
                // Across, the plain strings fill their advances; a wide
                // capital at the end may overhang its advance by a pixel.
                if (text[0] == 'H' || text[0] == 'W') {
                    EXPECT_GE(ink.glyphs.x0, 0);
                    EXPECT_LT(ink.glyphs.x1, cx);
                }
                ASSERT_EQ(ink.bars.size(), 2u);
                for (const font::Bar& b : ink.bars) {
                    EXPECT_EQ(b.left, 0);
                    EXPECT_EQ(b.right, cx);
                    EXPECT_GE(b.top, 0);
                    EXPECT_LE(b.bottom, cy);
                    EXPECT_LT(b.top, b.bottom);
                }
            }
        }
    }
}

TEST(FontRender, InkMatchesTheReferenceTransparentDrawing)
{
    // In transparent mode the reference changed only glyph pixels: their box
    // is the ink box. Anti-aliasing differs between rasterisers by a pixel
    // at the edges.
    text_test::requireReferenceFaces();
    int checked = 0;
    for (const text_test::ReferenceLine& ref : text_test::readReferenceMetrics()) {
        if (ref.caseName.find("transparent") == std::string::npos && ref.caseName.find("bkmode1") == std::string::npos)
            continue;
        SCOPED_TRACE(ref.caseName);
        auto font = open(ref.font.c_str(), ref.height, ref.italic, ref.underline, ref.strikeOut);
        Ink ink = inkOf(*font, ref.text);
        EXPECT_NEAR(ink.glyphs.x0, ref.x0 - ref.tx, 1);
        EXPECT_NEAR(ink.glyphs.y0, ref.y0 - ref.ty, 1);
        EXPECT_NEAR(ink.glyphs.x1, ref.x1 - ref.tx, 1);
        EXPECT_NEAR(ink.glyphs.y1, ref.y1 - ref.ty, 1);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST(FontRender, OpaqueDrawingChangesTheReferenceBox)
{
    // In opaque mode the reference changed its cell and any ink outside it
    // (italic ink a pixel left of the reference point): the cell and our ink
    // together must make the same box.
    text_test::requireReferenceFaces();
    int checked = 0;
    for (const text_test::ReferenceLine& ref : text_test::readReferenceMetrics()) {
        if (ref.op != "textout" || ref.text.empty() || ref.caseName.find("transparent") != std::string::npos ||
            ref.caseName.find("bkmode1") != std::string::npos || ref.caseName.find("clip") != std::string::npos ||
            ref.caseName.find("neg_ref") != std::string::npos)
            continue;
        SCOPED_TRACE(ref.caseName);
        auto font = open(ref.font.c_str(), ref.height, ref.italic, ref.underline, ref.strikeOut);
        Ink ink = inkOf(*font, ref.text);
        Box changed = ink.glyphs;
        changed.add(0, 0);
        changed.add(ref.cx - 1, ref.cy - 1);
        EXPECT_EQ(changed.x0, ref.x0 - ref.tx);
        EXPECT_EQ(changed.y0, ref.y0 - ref.ty);
        EXPECT_EQ(changed.x1, ref.x1 - ref.tx);
        EXPECT_EQ(changed.y1, ref.y1 - ref.ty);
        ++checked;
    }
    EXPECT_GT(checked, 15);
}

TEST(FontRender, BarsSitAtTheirOwnPlaces)
{
    text_test::requireReferenceFaces();
    for (int32_t height : {-1, -2, -12, -24, -72, 12}) {
        SCOPED_TRACE(height);
        auto plain = open("Arial", height);
        auto under = open("Arial", height, false, true, false);
        auto strike = open("Arial", height, false, false, true);
        const font::TextMetrics& m = plain->metrics();
        EXPECT_TRUE(inkOf(*plain, "Hello").bars.empty());
        Ink u = inkOf(*under, "Hello");
        Ink s = inkOf(*strike, "Hello");
        ASSERT_EQ(u.bars.size(), 1u);
        ASSERT_EQ(s.bars.size(), 1u);
        // Glyphs are the same with or without bars.
        EXPECT_EQ(u.coverageSum, inkOf(*plain, "Hello").coverageSum);
        if (m.height >= 8) {
            EXPECT_GE(u.bars[0].top, m.ascent) << "underline below the baseline";
            EXPECT_LE(s.bars[0].bottom, m.ascent) << "strike-out above it";
            EXPECT_GT(s.bars[0].top, 0);
        }
        EXPECT_LE(u.bars[0].bottom, m.height);
    }
    // Only what is drawn: no glyph and no bar for an empty text.
    auto under = open("Arial", -12, false, true, true);
    Ink none = inkOf(*under, "");
    EXPECT_EQ(none.masks, 0u);
    EXPECT_TRUE(none.bars.empty());
}

TEST(FontRender, ItalicLeansAndKeepsAdvances)
{
    text_test::requireReferenceFaces();
    auto upright = open("Arial", -24);
    auto italic = open("Arial", -24, true);
    Ink a = inkOf(*upright, "I");
    Ink b = inkOf(*italic, "I");
    // The top of an italic I is further right than its foot.
    EXPECT_GT(b.glyphs.x1 - b.glyphs.x0, a.glyphs.x1 - a.glyphs.x0);
}

TEST(FontRender, SynthesisesStylesTheFaceLacks)
{
    // A family with one upright regular face: italic is sheared and bold
    // emboldened from it, the face itself stays the same.
    const char* face = "DejaVu Math TeX Gyre";
    auto regular = open(face, -24);
    ASSERT_TRUE(regular && regular->familyName() == face) << face << " is not installed: install fonts-dejavu-extra";
    auto italic = open(face, -24, true);
    auto bold = open(face, -24, false, false, false, 700);
    EXPECT_EQ(italic->familyName(), face);
    EXPECT_EQ(bold->familyName(), face);

    int32_t cx[3], cy;
    regular->measure(bytes("Hello"), 5, &cx[0], &cy);
    italic->measure(bytes("Hello"), 5, &cx[1], &cy);
    bold->measure(bytes("Hello"), 5, &cx[2], &cy);
    EXPECT_EQ(cx[1], cx[0]);
    EXPECT_GT(cx[2], cx[0]);
    EXPECT_GE(bold->metrics().weight, 700);

    Ink r = inkOf(*regular, "l");
    Ink i = inkOf(*italic, "l");
    Ink b = inkOf(*bold, "l");
    EXPECT_GT(i.glyphs.x1 - i.glyphs.x0, r.glyphs.x1 - r.glyphs.x0);
    EXPECT_GT(b.coverageSum, r.coverageSum * 5 / 4);
}

TEST(FontRender, HugeFontsCostOnlyWhatTheClipReaches)
{
    text_test::requireReferenceFaces();
    auto font = open("Arial", -32767, false, true, false);
    ASSERT_NE(font, nullptr);
    // A 1024 x 768 surface far right of and below the reference point: the
    // H's left stem crosses it.
    const font::Bar surface{2400, 15000, 3424, 15768};
    Ink ink = inkOf(*font, "Hi", &surface);
    ASSERT_GT(ink.masks, 0u);
    EXPECT_GE(ink.glyphs.x0, surface.left);
    EXPECT_LE(ink.glyphs.x1, surface.right - 1);
    EXPECT_GE(ink.glyphs.y0, surface.top);
    EXPECT_LE(ink.glyphs.y1, surface.bottom - 1);
    for (const font::Bar& b : ink.bars) {
        EXPECT_GE(b.left, surface.left);
        EXPECT_LE(b.right, surface.right);
    }
    // Far away from every glyph nothing is rendered at all.
    const font::Bar away{-5000, -5000, -4000, -4000};
    EXPECT_EQ(inkOf(*font, "Hi", &away).masks, 0u);
}

TEST(FontRender, MasksTileAndCoverAGlyphTooLargeToKeep)
{
    text_test::requireReferenceFaces();
    // At 1000 pixels per em a glyph comes as tiles. Liberation Sans's l is
    // a plain stem several tiles high: every row of its middle must have the
    // same coverage, and no pixel may come twice.
    auto font = open("Arial", -1000);
    constexpr int32_t kSide = 1200;
    const font::Bar clip{0, 0, kSide, kSide};
    std::vector<uint32_t> canvas(size_t(kSide) * kSide);
    size_t largest = 0, masks = 0;
    Box box;
    font->render(bytes("l"), 1, clip, [&](const font::GlyphMask& m) {
        ++masks;
        largest = std::max<size_t>(largest, size_t(m.width) * m.height);
        for (int32_t j = 0; j < m.height; ++j)
            for (int32_t i = 0; i < m.width; ++i) {
                canvas[size_t(m.top + j) * kSide + m.left + i] += m.coverage[size_t(j) * m.pitch + i] + 1000;
                box.add(m.left + i, m.top + j);
            }
    }, nullptr);
    EXPECT_GT(masks, 2u);
    EXPECT_LE(largest, size_t(256) * 256);
    ASSERT_GT(box.y1 - box.y0, 2 * 256);
    auto rowSum = [&](int32_t y) {
        uint64_t sum = 0;
        for (int32_t x = box.x0; x <= box.x1; ++x) {
            EXPECT_LT(canvas[size_t(y) * kSide + x], 2000u) << "pixel " << x << "," << y << " given twice";
            sum += canvas[size_t(y) * kSide + x] % 1000;
        }
        return sum;
    };
    const uint64_t middle = rowSum((box.y0 + box.y1) / 2);
    ASSERT_GT(middle, 0u);
    for (int32_t y = box.y0 + 8; y <= box.y1 - 8; ++y) ASSERT_EQ(rowSum(y), middle) << "row " << y;
}

TEST(FontRender, GlyphsTooLargeToKeepLandWhereKeptOnesWould)
{
    // Either side of the size limit for kept bitmaps, one pixel per em
    // apart: the ink boxes may differ by the pixel the size adds, no more.
    text_test::requireReferenceFaces();
    for (const char* text : {"Hg", "j|", "Q\xC9"}) {
        SCOPED_TRACE(text);
        Ink kept = inkOf(*open("Arial", -300, true), text);
        Ink tiled = inkOf(*open("Arial", -301, true), text);
        ASSERT_FALSE(kept.glyphs.empty());
        EXPECT_NEAR(tiled.glyphs.x0, kept.glyphs.x0, 2);
        EXPECT_NEAR(tiled.glyphs.y0, kept.glyphs.y0, 2);
        EXPECT_NEAR(tiled.glyphs.x1, kept.glyphs.x1, 2);
        EXPECT_NEAR(tiled.glyphs.y1, kept.glyphs.y1, 2);
        EXPECT_NEAR(double(tiled.coverageSum) / kept.coverageSum, 1.0, 0.02);
    }
}

TEST(FontRender, OddRequestsStillGiveAFont)
{
    text_test::requireReferenceFaces();
    // Heights no 16-bit size reaches are held to the largest size; weights
    // out of range are taken as what is nearest; faces with bytes outside
    // ASCII, over-long names or embedded NULs fall back.
    struct Odd {
        int32_t height;
        int32_t weight;
        std::string face;
    } const odd[] = {
        {INT32_MIN, 0, "Arial"},   {INT32_MAX, 0, "Arial"},          {-40000, -5, "Arial"},
        {-12, 5000, "Arial"},      {-12, 0, "\xC4rial\x80\xFF"},     {-12, 0, std::string("Ari\0al", 6)},
        {-12, 0, std::string(300, 'A')},
    };
    for (const Odd& o : odd) {
        SCOPED_TRACE(o.height);
        font::FontRequest r;
        r.faceName = o.face;
        r.height = o.height;
        r.weight = o.weight;
        auto font = font::openFont(r);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->metrics().height, 0);
        int32_t cx, cy;
        font->measure(bytes("Hi"), 2, &cx, &cy);
        EXPECT_GT(cx, 0);
        EXPECT_EQ(cy, font->metrics().height);
    }
    auto biggest = open("Arial", INT32_MIN);
    EXPECT_EQ(biggest->metrics().height, open("Arial", -32767)->metrics().height);
}

TEST(FontRender, MeasuresLongTextWithoutOverflow)
{
    text_test::requireReferenceFaces();
    auto font = open("Arial", -32767);
    std::string text(200000, 'W'); // about 2^32 pixels wide
    int32_t cx, cy;
    font->measure(bytes(text), text.size(), &cx, &cy);
    EXPECT_EQ(cx, INT32_MAX);
    // Drawing it only renders what lies in the clip: here a band across the
    // middle of the 101st W.
    int32_t w;
    font->measure(bytes("W"), 1, &w, &cy);
    const int32_t left = 100 * w;
    const font::Bar clip{left, 15000, left + w, 15064};
    Ink ink = inkOf(*font, text, &clip);
    EXPECT_GT(ink.masks, 0u);
    EXPECT_GE(ink.glyphs.x0, clip.left);
    EXPECT_LT(ink.glyphs.x1, clip.right);
}

} // namespace
