// Rectangle outline and interior, and plain box fills.
#include "platform/gdi/shapes/rectangle.h"

#include "platform/gdi/shapes/line.h"

#include <algorithm>

namespace gdi {

void rectangleOutline(SpanSink& sink, const Box& b)
{
    Polyline outline(sink);
    outline.add(b.right - 1, b.top);
    outline.add(b.left, b.top);
    outline.add(b.left, b.bottom - 1);
    outline.add(b.right - 1, b.bottom - 1);
    outline.close();
}

void rectangleInterior(SpanSink& sink, const Box& b)
{
    fillBox(sink, Box{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1});
}

void fillBox(SpanSink& sink, const Box& b)
{
    const int64_t top = std::max(b.top, sink.visible.top), bottom = std::min(b.bottom, sink.visible.bottom);
    if (b.right <= b.left) return;
    for (int64_t y = top; y < bottom; ++y) sink.span(y, b.left, b.right);
}

} // namespace gdi
