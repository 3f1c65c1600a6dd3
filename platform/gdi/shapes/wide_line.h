/*
 * Lines of pen width 2 and more, with round ends: the union of a filled
 * w x w ellipse (the "dot") at each end point and a body between them (a box
 * for horizontal and vertical lines, else a quadrilateral whose half-widths
 * are rounded separately and up). Odd widths centre on the points, even ones
 * on (x - 1/2, y - 1/2).
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_WIDE_LINE_H
#define KANVO_PLATFORM_GDI_SHAPES_WIDE_LINE_H

#include "platform/gdi/shapes/span_sink.h"

namespace gdi {

// width in 2..kMaxCurveSide.
void drawWideLine(SpanSink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width);

} // namespace gdi

#endif
