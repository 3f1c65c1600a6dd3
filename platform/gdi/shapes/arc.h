/*
 * Arc and Pie with a 1-pixel pen: the outline points of the box's ellipse,
 * counter-clockwise on the screen, from the ray towards the start point to
 * the ray towards the end point (only a ray's direction counts; a point at
 * the centre counts as angle 0; start = end is the full ellipse).
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_ARC_H
#define KANVO_PLATFORM_GDI_SHAPES_ARC_H

#include "platform/gdi/shapes/ellipse_walk.h"
#include "platform/gdi/shapes/span_sink.h"

#include <vector>

namespace gdi {

// The centre pixel of a box: (left + W div 2, top + H div 2).
Point64 arcCentre(const Box& box);

// curve: walkOutline(W, H) of the box. The arc's points in drawing order.
void arcPoints(const Box& box, const QuarterCurve& curve, Point64 start, Point64 end, std::vector<Point64>& out);

// Arc: the open polyline through the points. Pie: the points and the centre
// as one closed figure, brush (winding rule) first, then the closed outline.
void arcOutline(SpanSink& sink, const std::vector<Point64>& points);
void pieBrush(SpanSink& sink, const std::vector<Point64>& pointsWithCentre);
void pieOutline(SpanSink& sink, const std::vector<Point64>& pointsWithCentre);

} // namespace gdi

#endif
