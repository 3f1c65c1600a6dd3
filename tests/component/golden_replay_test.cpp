// The reference renders of the platform graphics, replayed through
// ctlKanvo's methods: each case's background is written as a BMP file and
// loaded, every step is one method call, and every pixel of a case without
// text must equal its reference. Text pixels come from another rasteriser,
// so text cases compare the measured extents (metrics.tsv) instead.
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/component/kanvo_fixture.h"
#include "tests/support/gdi_cases.h"
#include "tests/support/image_compare.h"

using namespace kanvo_test;
using namespace testing_support;

namespace {

struct Extent {
    bool overflow = false;
    int32_t cx = 0, cy = 0;
};

// metrics.tsv: (case, step) to the extent the reference measured.
std::map<std::pair<std::string, int>, Extent> readExtents()
{
    std::map<std::pair<std::string, int>, Extent> extents;
    std::ifstream in(gdiGoldenDir() / "metrics.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 6 || cells[2] != "textextent") continue;
        Extent e;
        if (cells[5] == "overflow") {
            e.overflow = true;
        } else if (cells.size() >= 12) {
            e.cx = std::stoi(cells[10]);
            e.cy = std::stoi(cells[11]);
        }
        extents[{cells[0], std::stoi(cells[1])}] = e;
    }
    return extents;
}

int16_t i16(int64_t v) { return static_cast<int16_t>(v); }
int32_t i32(uint32_t v) { return static_cast<int32_t>(v); }

class ComponentReplayer : public CaseReplayer {
public:
    ComponentReplayer(const TempDir& dir, const std::map<std::pair<std::string, int>, Extent>& extents)
        : dir_(dir), extents_(extents)
    {
    }

    void begin(const GdiCase& c) override
    {
        case_ = &c;
        std::vector<uint32_t> pixels;
        std::string error;
        ASSERT_TRUE(backgroundPixels(c, gdiGoldenDir(), pixels, error)) << error;
        std::string file = dir_.file(c.name + ".bmp");
        writeBmpFile(file, Image{c.width, c.height, pixels});
        ASSERT_EQ(k.load(file), S_OK) << c.name;
        std::filesystem::remove(file);
    }
    void stepStarts(int number, const GdiStep&) override { step_ = number; }

    void line(int tx1, int ty1, int tx2, int ty2, int thick, uint32_t pen) override
    {
        EXPECT_EQ(k.line(i16(tx1), i16(ty1), i16(tx2), i16(ty2), i16(thick), i32(pen)), S_OK);
    }
    void rect(int x1, int y1, int x2, int y2, uint32_t pen, uint32_t fill, int hollow) override
    {
        EXPECT_EQ(k.rect(i16(x1), i16(y1), i16(x2), i16(y2), i32(pen), i32(fill), i16(hollow)), S_OK);
    }
    void ellipse(int x1, int y1, int x2, int y2, uint32_t pen, uint32_t fill, int hollow) override
    {
        EXPECT_EQ(k.ellipse(i16(x1), i16(y1), i16(x2), i16(y2), i32(pen), i32(fill), i16(hollow)), S_OK);
    }
    void rrect(int x1, int y1, int x2, int y2, int rw, int rh, uint32_t pen, uint32_t fill, int hollow) override
    {
        EXPECT_EQ(k.rrect(i16(x1), i16(y1), i16(x2), i16(y2), i16(rw), i16(rh), i32(pen), i32(fill), i16(hollow)),
                  S_OK);
    }
    void pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t pen, uint32_t fill,
             int hollow) override
    {
        EXPECT_EQ(k.pie(i16(x1), i16(y1), i16(x2), i16(y2), i16(x3), i16(y3), i16(x4), i16(y4), i32(pen), i32(fill),
                        i16(hollow)),
                  S_OK);
    }
    void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t pen, uint32_t fill,
             int hollow) override
    {
        EXPECT_EQ(k.arc(i16(x1), i16(y1), i16(x2), i16(y2), i16(x3), i16(y3), i16(x4), i16(y4), i32(pen), i32(fill),
                        i16(hollow)),
                  S_OK);
    }
    void flood(int x, int y, uint32_t fill, uint32_t replace) override
    {
        EXPECT_EQ(k.flood(i16(x), i16(y), i32(fill), i32(replace)), S_OK);
    }
    // Every case whitens as its last step, which kanvCopyBMP does too.
    void white() override { EXPECT_EQ(k.copyBmp(), S_OK); }
    void textColor(uint32_t color) override { EXPECT_EQ(k.textColor(i32(color)), S_OK); }
    void bkMode(int mode) override { EXPECT_EQ(k.textMode(mode == 1 ? 1 : 0), S_OK); }
    void textMode(int mode) override { EXPECT_EQ(k.textMode(i16(mode)), S_OK); }
    void textExtent(const std::string& font, int size, int italic, int underline, int strikeOut,
                    const std::string& text) override
    {
        Bstr str(text), face(font);
        int16_t s = i16(size), it = i16(italic), un = i16(underline), so = i16(strikeOut);
        int32_t params = 0, cx = -1, cy = -1;
        HRESULT hw = k.object.kanvTextWidth(str.address(), face.address(), &s, &it, &un, &so, &params, &cx);
        HRESULT hh = k.object.kanvTextHeight(str.address(), face.address(), &s, &it, &un, &so, &params, &cy);
        auto found = extents_.find({case_->name, step_});
        ASSERT_NE(found, extents_.end()) << case_->name << " step " << step_;
        if (found->second.overflow) {
            EXPECT_EQ(hw, KANVO_E_OVERFLOW);
            EXPECT_EQ(hh, KANVO_E_OVERFLOW);
            return;
        }
        EXPECT_EQ(hw, S_OK);
        EXPECT_EQ(hh, S_OK);
        EXPECT_EQ(cx, found->second.cx) << case_->name << " width of \"" << text << "\"";
        EXPECT_EQ(cy, found->second.cy) << case_->name << " height of \"" << text << "\"";
    }
    void textOut(const std::string& font, int size, int italic, int underline, int strikeOut, int tx, int ty,
                 const std::string& text) override
    {
        HRESULT hr = k.drawText(font, i16(size), i16(tx), i16(ty), text, i16(italic), i16(underline), i16(strikeOut));
        EXPECT_EQ(hr, size == -32768 ? KANVO_E_OVERFLOW : S_OK) << case_->name;
    }

    RgbImage result() const
    {
        Image s = k.surface();
        RgbImage out{s.width, s.height, {}};
        for (uint32_t p : s.pixels) {
            out.rgb.push_back(uint8_t(p >> 16));
            out.rgb.push_back(uint8_t(p >> 8));
            out.rgb.push_back(uint8_t(p));
        }
        return out;
    }

    Kanvo k;

private:
    const TempDir& dir_;
    const std::map<std::pair<std::string, int>, Extent>& extents_;
    const GdiCase* case_ = nullptr;
    int step_ = 0;
};

std::vector<GdiCase> allCases()
{
    std::vector<GdiCase> cases;
    std::string error;
    if (!parseGdiCases(gdiGoldenDir() / "cases.txt", cases, error)) ADD_FAILURE() << error;
    return cases;
}

} // namespace

TEST(GoldenReplay, EveryCaseThroughTheComponent)
{
    std::vector<GdiCase> cases = allCases();
    ASSERT_GT(cases.size(), 1000u);
    const auto keptOut = casesKeptOut(gdiGoldenDir());
    auto extents = readExtents();
    TempDir dir;
    int toCompare = 0, compared = 0;
    for (const GdiCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentReplayer replayer(dir, extents);
        replayCase(c, replayer);
        if (!comparedCase(c, keptOut) || c.hasText()) continue;
        ++toCompare;
        RgbImage expected;
        std::filesystem::path reference = gdiGoldenDir() / "png" / (c.name + ".png");
        EXPECT_TRUE(readPng(reference.string(), expected)) << reference;
        if (expected.width == 0) continue;
        EXPECT_TRUE(imagesMatch(replayer.result(), expected, "component_" + c.name));
        ++compared;
    }
    // Every case with a reference and no text, as the case file counts them.
    EXPECT_EQ(compared, toCompare);
    EXPECT_GT(compared, 1000);
}
