/*
 * Rectangle with a 1-pixel pen: the box's border pixels as a closed polyline,
 * the interior inside it. A 1 x 1 box draws nothing (its four segments have
 * no length); 1 x N and 2 x N boxes are all outline.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_RECTANGLE_H
#define KANVO_PLATFORM_GDI_SHAPES_RECTANGLE_H

#include "platform/gdi/shapes/span_sink.h"

namespace gdi {

void rectangleOutline(SpanSink& sink, const Box& box);
void rectangleInterior(SpanSink& sink, const Box& box);
// Every pixel of the box (PatBlt, the bodies of straight wide lines).
void fillBox(SpanSink& sink, const Box& box);

} // namespace gdi

#endif
