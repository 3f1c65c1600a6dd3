// The component's call sequences, made directly on the graphics functions.
#include "tests/gdi/gdi_replayer.h"

#include <cstdio>
#include <cstring>

using namespace testing_support;

namespace {
std::string ret(BOOL value) { return "ret=" + std::to_string(value); }
} // namespace

void GdiReplayer::begin(const GdiCase& c)
{
    finish();
    HDC screen = GetDC(GetDesktopWindow());
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(GetDesktopWindow(), screen);
    surface_ = CreateSurfaceBitmap(c.width, c.height);
    std::vector<uint32_t> background;
    if (!backgroundPixels(c, gdiGoldenDir(), background, setupError)) return;
    SurfacePixels px;
    if (!GetSurfacePixels(surface_, &px)) {
        setupError = "no surface pixels";
        return;
    }
    for (int y = 0; y < c.height; ++y)
        std::memcpy(reinterpret_cast<char*>(px.pixels) + size_t(y) * px.strideBytes, &background[size_t(y) * c.width],
                    size_t(c.width) * 4);
    previousBitmap_ = SelectObject(dc_, surface_);
}

void GdiReplayer::finish()
{
    if (dc_) {
        SelectObject(dc_, previousBitmap_);
        DeleteDC(dc_);
    }
    if (surface_) DeleteObject(surface_);
    dc_ = surface_ = previousBitmap_ = 0;
    results_.clear();
}

RgbImage GdiReplayer::image() const
{
    RgbImage out;
    SurfacePixels px;
    if (!GetSurfacePixels(surface_, &px)) return out;
    out.width = px.width;
    out.height = px.height;
    out.rgb.resize(size_t(px.width) * px.height * 3);
    for (int y = 0; y < px.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(px.pixels) +
                                                                size_t(y) * px.strideBytes);
        for (int x = 0; x < px.width; ++x) {
            uint8_t* p = &out.rgb[(size_t(y) * px.width + x) * 3];
            p[0] = uint8_t(row[x] >> 16);
            p[1] = uint8_t(row[x] >> 8);
            p[2] = uint8_t(row[x]);
        }
    }
    return out;
}

void GdiReplayer::line(int tx1, int ty1, int tx2, int ty2, int thick, uint32_t penColor)
{
    POINT scratch;
    MoveToEx(dc_, tx1, ty1, &scratch);
    HPEN pen = CreatePen(PS_INSIDEFRAME, thick, penColor);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    BOOL result = LineTo(dc_, tx2, ty2);
    POINT now;
    MoveToEx(dc_, 0, 0, &now);
    MoveToEx(dc_, now.x, now.y, nullptr);
    SelectObject(dc_, oldPen);
    DeleteObject(pen);
    results_[step_] = ret(result) + " pen=" + (pen ? "ok" : "fail") + " pos=" + std::to_string(now.x) + "," +
                      std::to_string(now.y);
}

template <class Draw>
void GdiReplayer::shape(uint32_t penColor, uint32_t fillColor, int hollow, Draw draw)
{
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, penColor);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HBRUSH brush = hollow ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(fillColor);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    results_[step_] = ret(draw());
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(pen);
    if (!hollow) DeleteObject(brush);
}

void GdiReplayer::rect(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow)
{
    shape(penColor, fillColor, hollow, [&] { return Rectangle(dc_, x1, y1, x2, y2); });
}

void GdiReplayer::ellipse(int x1, int y1, int x2, int y2, uint32_t penColor, uint32_t fillColor, int hollow)
{
    shape(penColor, fillColor, hollow, [&] { return Ellipse(dc_, x1, y1, x2, y2); });
}

void GdiReplayer::rrect(int x1, int y1, int x2, int y2, int rW, int rH, uint32_t penColor, uint32_t fillColor,
                        int hollow)
{
    shape(penColor, fillColor, hollow, [&] { return RoundRect(dc_, x1, y1, x2, y2, rW, rH); });
}

void GdiReplayer::pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor,
                      uint32_t fillColor, int hollow)
{
    shape(penColor, fillColor, hollow, [&] { return Pie(dc_, x1, y1, x2, y2, x3, y3, x4, y4); });
}

void GdiReplayer::arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t penColor,
                      uint32_t fillColor, int hollow)
{
    shape(penColor, fillColor, hollow, [&] { return Arc(dc_, x1, y1, x2, y2, x3, y3, x4, y4); });
}

void GdiReplayer::flood(int x, int y, uint32_t fillColor, uint32_t replaceColor)
{
    HBRUSH brush = CreateSolidBrush(fillColor);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    results_[step_] = ret(ExtFloodFill(dc_, x, y, replaceColor, FLOODFILLSURFACE));
    SelectObject(dc_, oldBrush);
    DeleteObject(brush);
}

void GdiReplayer::white() { results_[step_] = ret(PatBlt(dc_, 0, 0, 100, 100, WHITENESS)); }

void GdiReplayer::textColor(uint32_t color)
{
    char text[32];
    std::snprintf(text, sizeof text, "prev=0x%08X", SetTextColor(dc_, color));
    results_[step_] = text;
}

void GdiReplayer::bkMode(int mode) { results_[step_] = "prev=" + std::to_string(SetBkMode(dc_, mode)); }

void GdiReplayer::textMode(int mode) { bkMode(mode ? TRANSPARENT : OPAQUE); }

HFONT GdiReplayer::makeFont(const std::string& font, int size, int italic, int underline, int strikeOut,
                            bool& overflow)
{
    overflow = size == -32768; // the component's 16-bit negation overflows: no call
    if (overflow) return 0;
    return CreateFontA(-int16_t(size), 0, 0, 0, 0, uint32_t(int32_t(int16_t(italic))),
                       uint32_t(int32_t(int16_t(underline))), uint32_t(int32_t(int16_t(strikeOut))), 0, 0, 0, 2, 0,
                       font.c_str());
}

void GdiReplayer::textExtent(const std::string& font, int size, int italic, int underline, int strikeOut,
                             const std::string& text)
{
    bool overflow;
    HFONT f = makeFont(font, size, italic, underline, strikeOut, overflow);
    if (overflow) {
        results_[step_] = "overflow";
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc_, f);
    SIZE extent{0, 0};
    GetTextExtentPointA(dc_, text.data(), int32_t(text.size()), &extent);
    SelectObject(dc_, oldFont);
    DeleteObject(f);
    results_[step_] = std::string("font=") + (f ? "ok" : "fail") + " cx=" + std::to_string(extent.cx) +
                      " cy=" + std::to_string(extent.cy);
}

void GdiReplayer::textOut(const std::string& font, int size, int italic, int underline, int strikeOut, int tx,
                          int ty, const std::string& text)
{
    bool overflow;
    HFONT f = makeFont(font, size, italic, underline, strikeOut, overflow);
    if (overflow) {
        results_[step_] = "overflow";
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc_, f);
    BOOL result = TextOutA(dc_, tx, ty, text.data(), int32_t(text.size()));
    SelectObject(dc_, oldFont);
    DeleteObject(f);
    results_[step_] = ret(result) + " font=" + (f ? "ok" : "fail");
}
