/*
 * The quarter-ellipse walk that every curve comes from (Ellipse, the corners
 * of RoundRect, Arc, Pie and the round ends of wide lines): an integer
 * error-term walk over one quarter of a W x H ellipse.
 *
 * The outline form gives the points of the upper right quarter, x counted
 * from the box's left edge and y from its bottom edge upwards, from the right
 * end of the middle row to the top, each an 8-neighbour of the one before.
 * For some boxes much taller than wide the walk, which stops on x alone,
 * ends below the top row; there we carry it on straight up its last column
 * until it reaches the top, so that tall shapes are closed like wide ones.
 *
 * The region form gives, for the rows from the middle up, how far in from
 * the box's sides the filled ellipse starts on that row.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_ELLIPSE_WALK_H
#define KANVO_PLATFORM_GDI_SHAPES_ELLIPSE_WALK_H

#include "platform/gdi/shapes/span_sink.h"

#include <cstddef>
#include <vector>

namespace gdi {

// The largest box side (and pen width) the walk takes: its error terms stay
// within 64 bits well beyond this.
constexpr int64_t kMaxCurveSide = int64_t(1) << 18;

struct QuarterCurve {
    int64_t width = 0, height = 0;
    std::vector<Point64> points;  // outline form
    int64_t walkedTop = 0;        // the last y the walk itself reached (before the continuation)
    // inset[v - height / 2] for rows v from height / 2 to height - 1 (region form).
    std::vector<int32_t> inset;
    int64_t insetOf(int64_t v) const { return inset[size_t(v - height / 2)]; }
};

// width, height in 1..kMaxCurveSide.
void walkOutline(int64_t width, int64_t height, QuarterCurve& out);
void walkRegion(int64_t width, int64_t height, QuarterCurve& out); // needs walkOutline first

} // namespace gdi

#endif
