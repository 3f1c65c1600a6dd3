/*
 * Filled polygons: a pixel is inside when its centre is, where a centre
 * exactly on a left boundary counts as inside and one on a right boundary as
 * outside, and the bottom row of every edge is left out. Horizontal edges do
 * not count.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_POLYGON_H
#define KANVO_PLATFORM_GDI_SHAPES_POLYGON_H

#include "platform/gdi/shapes/span_sink.h"

#include <cstddef>

namespace gdi {

enum class FillRule { EvenOdd, Winding };

// The closed figure through points[0..count-1] (the last joins the first).
// Only the visible rows are computed.
void fillPolygon(SpanSink& sink, const Point64* points, size_t count, FillRule rule);

} // namespace gdi

#endif
