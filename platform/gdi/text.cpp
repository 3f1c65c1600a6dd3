/*
 * Fonts and text: CreateFontA resolves a font through the font engine;
 * GetTextExtentPointA measures with the context's font; TextOutA draws with
 * the reference point at the top left of the text's cell: in opaque mode the
 * measured extent box is first filled with the background colour, then the
 * glyphs are blended in the text colour, then underline and strike-out bars
 * are painted in it. A context whose font is a stock font draws with the
 * default font (height 0, face "Arial").
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/raster/blend.h"
#include "platform/gdi/raster/color.h"
#include "platform/gdi/raster/span_painter.h"
#include "platform/gdi/shapes/rectangle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

using namespace gdi;

namespace {

constexpr size_t kMaxFaceBytes = 31;

std::shared_ptr<const font::Font> defaultFont()
{
    static std::once_flag once;
    static std::shared_ptr<const font::Font> font;
    std::call_once(once, [] {
        font::FontRequest request;
        request.faceName = "Arial";
        font = font::openFont(request);
    });
    return font;
}

// The font a context draws with, or null (no font installed at all).
std::shared_ptr<const font::Font> contextFont(const DrawState& st)
{
    if (st.font && st.font->font) return st.font->font;
    return defaultFont();
}

bool validText(const char* text, int32_t count)
{
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

HFONT CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName)
{
    // Width, angles, character set, precision, quality and pitch are taken
    // and ignored: the engine sizes by height and draws upright text.
    (void)width, (void)escapement, (void)orientation, (void)charSet, (void)outPrecision, (void)clipPrecision,
        (void)quality, (void)pitchAndFamily;
    font::FontRequest request;
    request.height = height;
    request.weight = weight;
    request.italic = italic != 0;
    request.underline = underline != 0;
    request.strikeOut = strikeOut != 0;
    // Face names hold at most 31 bytes, as in the platform's font record;
    // longer ones are cut there.
    if (faceName) request.faceName.assign(faceName, strnlen(faceName, kMaxFaceBytes));
    auto resolved = font::openFont(request);
    if (!resolved) {
        SetLastError(ERROR_INVALID_PARAMETER); // no font installed
        return 0;
    }
    return handleTable().add(std::make_shared<FontObject>(std::move(request), std::move(resolved)));
}

BOOL GetTextExtentPointA(HDC hdc, const char* text, int32_t count, SIZE* size)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    if (!validText(text, count)) return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto f = contextFont(st);
    if (!f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int32_t cx = 0, cy = 0;
    f->measure(reinterpret_cast<const uint8_t*>(text), size_t(count), &cx, &cy);
    size->cx = cx;
    size->cy = cy;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int32_t x, int32_t y, const char* text, int32_t count)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    if (!validText(text, count)) return FALSE;
    auto f = contextFont(st);
    if (!f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!st.canDraw() || count == 0) return TRUE;
    int32_t bkMode;
    COLORREF textColor, bkColor;
    {
        std::lock_guard lock(st.dc->mutex);
        bkMode = st.dc->bkMode;
        textColor = st.dc->textColor;
        bkColor = st.dc->bkColor;
    }
    const Surface surface = st.surface();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    if (bkMode == OPAQUE) {
        int32_t cx = 0, cy = 0;
        f->measure(bytes, size_t(count), &cx, &cy);
        SpanPainter background(surface, resolveColor(bkColor));
        fillBox(background, Box{x, y, int64_t(x) + cx, int64_t(y) + cy});
    }
    const uint32_t ink = resolveColor(textColor);
    SpanPainter bars(surface, ink);
    // The surface's box relative to the reference point, so that a huge font
    // renders only the glyph pixels that can land on the bitmap.
    auto relative = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    const font::Bar clip{relative(-int64_t(x)), relative(-int64_t(y)), relative(int64_t(surface.width) - x),
                         relative(int64_t(surface.height) - y)};
    f->render(
        bytes, size_t(count), clip,
        [&](const font::GlyphMask& g) {
            blendCoverage(surface, int64_t(x) + g.left, int64_t(y) + g.top, g.width, g.height, g.coverage, g.pitch,
                          ink);
        },
        [&](const font::Bar& b) {
            fillBox(bars, Box{int64_t(x) + b.left, int64_t(y) + b.top, int64_t(x) + b.right, int64_t(y) + b.bottom});
        });
    return TRUE;
}

} // extern "C"
