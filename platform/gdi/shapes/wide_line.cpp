// Wide lines: two round ends and the body between them.
#include "platform/gdi/shapes/wide_line.h"
#include "platform/gdi/scratch.h"

#include "platform/gdi/shapes/ellipse_walk.h"
#include "platform/gdi/shapes/polygon.h"
#include "platform/gdi/shapes/rectangle.h"
#include "platform/gdi/shapes/round_rect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gdi {

namespace {

void drawDot(SpanSink& sink, const QuarterCurve& dot, int64_t px, int64_t py)
{
    const int64_t w = dot.width;
    const int64_t l = px - w / 2, t = py - w / 2;
    roundRectBrush(sink, Box{l, t, l + w, t + w}, dot);
}

int64_t roundHalfUp(double v) { return int64_t(std::floor(v + 0.5)); }

} // namespace

void drawWideLine(SpanSink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t w)
{
    thread_local QuarterCurve dot;
    ScratchScope scratch(dot);
    if (dot.width != w || dot.height != w) {
        walkOutline(w, w, dot);
        walkRegion(w, w, dot);
    }
    drawDot(sink, dot, x1, y1);
    drawDot(sink, dot, x2, y2);
    const int64_t dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        fillBox(sink, Box{std::min(x1, x2), y1 - w / 2, std::max(x1, x2), y1 - w / 2 + w});
        return;
    }
    if (dx == 0) {
        fillBox(sink, Box{x1 - w / 2, std::min(y1, y2), x1 - w / 2 + w, std::max(y1, y2)});
        return;
    }
    const double adx = double(dx < 0 ? -dx : dx), ady = double(dy < 0 ? -dy : dy);
    const double length = std::sqrt(adx * adx + ady * ady);
    const double wX = double(w) * ady / length, wY = double(w) * adx / length;
    int64_t nx = roundHalfUp(wX / 2), ny = roundHalfUp(wY / 2);       // narrow half
    int64_t gx = roundHalfUp((wX + 1) / 2), gy = roundHalfUp((wY + 1) / 2); // wide half
    if (dx < 0) {
        ny = -ny;
        gy = -gy;
    }
    if (dy < 0) {
        std::swap(nx, gx);
        std::swap(ny, gy);
        nx = -nx;
        gx = -gx;
    }
    const Point64 body[4] = {{x1 - nx, y1 + ny}, {x1 + gx, y1 - gy}, {x2 + gx, y2 - gy}, {x2 - nx, y2 + ny}};
    fillPolygon(sink, body, 4, FillRule::EvenOdd);
}

} // namespace gdi
