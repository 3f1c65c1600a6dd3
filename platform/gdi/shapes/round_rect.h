/*
 * Ellipse and RoundRect with a 1-pixel pen. The four corners are quarters of
 * a cornerWidth x cornerHeight ellipse (the whole box for an Ellipse), joined
 * by straight edges. The brush row spans run from the leftmost to the
 * rightmost outline pixel of each row; paint them first, the outline over.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_ROUND_RECT_H
#define KANVO_PLATFORM_GDI_SHAPES_ROUND_RECT_H

#include "platform/gdi/shapes/ellipse_walk.h"
#include "platform/gdi/shapes/span_sink.h"

namespace gdi {

// curve: walkOutline (and for the brush walkRegion) of the corner size,
// which is at least 3 x 3 and at most the box.
void roundRectOutline(SpanSink& sink, const Box& box, const QuarterCurve& curve);
void roundRectBrush(SpanSink& sink, const Box& box, const QuarterCurve& curve);

} // namespace gdi

#endif
