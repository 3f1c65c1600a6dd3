/*
 * The drawing calls: lines, rectangles, ellipses, round rectangles, arcs,
 * pies, flood fill and PatBlt. Each takes its context's state, builds the
 * shape's geometry in 64-bit coordinates and hands it to painters that clip
 * to the selected bitmap. A context without pixels (a screen context, the
 * default 1x1 bitmap) draws nothing and succeeds.
 *
 * Curves (Ellipse, RoundRect corners, Arc, Pie, wide pens) are limited to
 * kMaxCurveSide pixels; larger ones fail with ERROR_INVALID_PARAMETER instead
 * of walking for seconds. Everything else takes any 32-bit coordinate.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/raster/color.h"
#include "platform/gdi/raster/flood_fill.h"
#include "platform/gdi/raster/span_painter.h"
#include "platform/gdi/scratch.h"
#include "platform/gdi/shapes/arc.h"
#include "platform/gdi/shapes/line.h"
#include "platform/gdi/shapes/rectangle.h"
#include "platform/gdi/shapes/round_rect.h"
#include "platform/gdi/shapes/wide_line.h"

#include <algorithm>
#include <mutex>
#include <vector>

using namespace gdi;

namespace {

bool penDraws(const DrawState& st) { return st.pen && st.pen->draws(); }
bool brushFills(const DrawState& st) { return st.brush && !st.brush->hollow; }

// The inside-frame rule: a PS_INSIDEFRAME pen of width w keeps its outline
// inside the box. With 1-pixel pens this changes nothing.
Box insideFrame(const DrawState& st, Box box)
{
    if (st.pen && st.pen->style == PS_INSIDEFRAME) {
        const int64_t w = st.pen->drawWidth();
        box.left += w / 2;
        box.top += w / 2;
        box.right -= (w - 1) / 2;
        box.bottom -= (w - 1) / 2;
    }
    return box;
}

BOOL invalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// FIXME: outlines of shapes with pens wider than 1 pixel are drawn 1 pixel
// wide; the component never makes such pens for shapes.
BOOL drawRectangle(const DrawState& st, Box box)
{
    if (box.empty()) return TRUE;
    box = insideFrame(st, box);
    if (!st.canDraw()) return TRUE;
    const Surface surface = st.surface();
    if (brushFills(st)) {
        SpanPainter brush(surface, resolveColor(st.brush->color));
        rectangleInterior(brush, box);
    }
    if (penDraws(st)) {
        SpanPainter pen(surface, resolveColor(st.pen->color));
        rectangleOutline(pen, box);
    }
    return TRUE;
}

BOOL drawRoundRect(HDC hdc, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t cornerW, int64_t cornerH)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    Box box = Box::ordered(x1, y1, x2, y2);
    if (box.empty()) return TRUE;
    box = insideFrame(st, box);
    const int64_t ew = std::min(box.width(), cornerW < 0 ? -cornerW : cornerW);
    const int64_t eh = std::min(box.height(), cornerH < 0 ? -cornerH : cornerH);
    if (ew <= 2 || eh <= 2) return drawRectangle(st, Box::ordered(x1, y1, x2, y2));
    if (ew > kMaxCurveSide || eh > kMaxCurveSide) return invalidParameter();
    if (!st.canDraw()) return TRUE;
    thread_local QuarterCurve curve;
    ScratchScope scratch(curve);
    walkOutline(ew, eh, curve);
    const Surface surface = st.surface();
    if (brushFills(st)) {
        walkRegion(ew, eh, curve);
        SpanPainter brush(surface, resolveColor(st.brush->color));
        roundRectBrush(brush, box, curve);
    }
    if (penDraws(st)) {
        SpanPainter pen(surface, resolveColor(st.pen->color));
        roundRectOutline(pen, box, curve);
    }
    return TRUE;
}

BOOL drawArcOrPie(HDC hdc, bool pie, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xr1, int32_t yr1,
                  int32_t xr2, int32_t yr2)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    Box box = Box::ordered(x1, y1, x2, y2);
    if (box.empty()) return TRUE;
    box = insideFrame(st, box);
    if (box.empty()) return TRUE;
    if (box.width() > kMaxCurveSide || box.height() > kMaxCurveSide) return invalidParameter();
    if (!st.canDraw()) return TRUE;
    thread_local QuarterCurve curve;
    thread_local std::vector<Point64> points;
    ScratchScope scratch(curve, points);
    walkOutline(box.width(), box.height(), curve);
    arcPoints(box, curve, Point64{xr1, yr1}, Point64{xr2, yr2}, points);
    const Surface surface = st.surface();
    if (!pie) {
        if (penDraws(st)) {
            SpanPainter pen(surface, resolveColor(st.pen->color));
            arcOutline(pen, points);
        }
        return TRUE;
    }
    points.push_back(arcCentre(box));
    if (brushFills(st)) {
        SpanPainter brush(surface, resolveColor(st.brush->color));
        pieBrush(brush, points);
    }
    if (penDraws(st)) {
        SpanPainter pen(surface, resolveColor(st.pen->color));
        pieOutline(pen, points);
    }
    return TRUE;
}

} // namespace

extern "C" {

BOOL MoveToEx(HDC hdc, int32_t x, int32_t y, POINT* previous)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return FALSE;
    std::lock_guard lock(handleTable().rulesLock());
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

// Draws from the current position to (x, y) and moves there. A 1-pixel pen
// leaves out the end point; wider pens draw round ends at both points.
BOOL LineTo(HDC hdc, int32_t x, int32_t y)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    POINT from;
    {
        std::lock_guard lock(handleTable().rulesLock());
        from = st.dc->position;
        st.dc->position = POINT{x, y};
    }
    if (!penDraws(st)) return TRUE;
    const int64_t width = st.pen->drawWidth();
    if (width > kMaxCurveSide) return invalidParameter();
    if (!st.canDraw()) return TRUE;
    SpanPainter pen(st.surface(), resolveColor(st.pen->color));
    if (width == 1)
        drawSegment(pen, from.x, from.y, x, y);
    else
        drawWideLine(pen, from.x, from.y, x, y, width);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    return drawRectangle(st, Box::ordered(left, top, right, bottom));
}

// The ellipse inscribed in the box, right and bottom edges excluded: the
// round rectangle whose corner is the whole box.
BOOL Ellipse(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return drawRoundRect(hdc, left, top, right, bottom, int64_t(right) - left, int64_t(bottom) - top);
}

BOOL RoundRect(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height)
{
    return drawRoundRect(hdc, left, top, right, bottom, width, height);
}

BOOL Pie(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xr1, int32_t yr1, int32_t xr2,
         int32_t yr2)
{
    return drawArcOrPie(hdc, true, left, top, right, bottom, xr1, yr1, xr2, yr2);
}

BOOL Arc(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xr1, int32_t yr1, int32_t xr2,
         int32_t yr2)
{
    return drawArcOrPie(hdc, false, left, top, right, bottom, xr1, yr1, xr2, yr2);
}

// FLOODFILLSURFACE repaints the region of the colour `color` around (x, y);
// FLOODFILLBORDER the region bounded by the colour `color`. Fails with
// ERROR_INVALID_PARAMETER when there are no pixels, or the seed is outside
// the bitmap or does not belong to the region.
BOOL ExtFloodFill(HDC hdc, int32_t x, int32_t y, COLORREF color, uint32_t type)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    if (type != FLOODFILLSURFACE && type != FLOODFILLBORDER) return invalidParameter();
    if (!st.canDraw()) return invalidParameter(); // no pixel to start from
    const Surface surface = st.surface();
    const uint32_t reference = resolveColor(color);
    // A hollow brush finds the region but paints it with what is there.
    const bool paints = brushFills(st);
    const uint32_t fill = paints ? resolveColor(st.brush->color) : reference;
    const bool filled = type == FLOODFILLSURFACE ? floodFill(surface, x, y, reference, fill)
                                                 : floodFillBorder(surface, x, y, reference, fill, paints);
    return filled ? TRUE : invalidParameter();
}

BOOL PatBlt(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    DrawState st;
    if (!drawState(hdc, st)) return FALSE;
    uint32_t pixel;
    switch (rop) {
    case WHITENESS: pixel = 0x00FFFFFF; break;
    case BLACKNESS: pixel = 0x00000000; break;
    case PATCOPY:
        if (!brushFills(st)) return TRUE;
        pixel = resolveColor(st.brush->color);
        break;
    default: return invalidParameter();
    }
    if (!st.canDraw()) return TRUE;
    SpanPainter painter(st.surface(), pixel);
    fillBox(painter, Box::ordered(x, y, int64_t(x) + width, int64_t(y) + height));
    return TRUE;
}

} // extern "C"
