// Outline and brush rows of round rectangles and ellipses.
#include "platform/gdi/shapes/round_rect.h"

#include "platform/gdi/shapes/line.h"

#include <algorithm>

namespace gdi {

void roundRectOutline(SpanSink& sink, const Box& box, const QuarterCurve& c)
{
    const int64_t ew = c.width, eh = c.height;
    const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom;
    const std::vector<Point64>& p = c.points;
    const size_t n = p.size();
    Polyline outline(sink);
    for (size_t i = 0; i < n; ++i) outline.add(r - ew + p[i].x, t + eh - 1 - p[i].y); // upper right
    for (size_t i = n; i-- > 0;) outline.add(l + ew - 1 - p[i].x, t + eh - 1 - p[i].y); // upper left
    for (size_t i = 0; i < n; ++i) outline.add(l + ew - 1 - p[i].x, b - eh + p[i].y);   // lower left
    for (size_t i = n; i-- > 0;) outline.add(r - ew + p[i].x, b - eh + p[i].y);         // lower right
    outline.close();
}

void roundRectBrush(SpanSink& sink, const Box& box, const QuarterCurve& c)
{
    const int64_t eh = c.height, half = eh / 2;
    const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom;
    const int64_t visTop = sink.visible.top, visBottom = sink.visible.bottom; // rows [visTop, visBottom)
    // Top corner rows t + i, i < half.
    for (int64_t i = std::max<int64_t>(0, visTop - t), end = std::min(half, visBottom - t); i < end; ++i) {
        int64_t inset = c.insetOf(eh - 1 - i);
        sink.span(t + i, l + inset, r - inset);
    }
    // Straight middle rows.
    for (int64_t y = std::max(t + half, visTop), end = std::min(b - eh + half + 1, visBottom); y < end; ++y)
        sink.span(y, l, r);
    // Bottom corner rows b - eh + i, half < i < eh.
    const int64_t base = b - eh;
    for (int64_t i = std::max(half + 1, visTop - base), end = std::min(eh, visBottom - base); i < end; ++i) {
        int64_t inset = c.insetOf(i);
        sink.span(base + i, l + inset, r - inset);
    }
}

} // namespace gdi
