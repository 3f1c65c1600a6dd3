/*
 * The 1-pixel line: a segment draws its start point and every pixel up to,
 * but never including, its end point; the minor coordinate is the exact value
 * on the segment rounded to the nearest integer, an exact half going to the
 * smaller coordinate whatever the direction. Polylines join such segments.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_LINE_H
#define KANVO_PLATFORM_GDI_SHAPES_LINE_H

#include "platform/gdi/shapes/span_sink.h"

namespace gdi {

// Only the visible part is walked, so any 64-bit end points are cheap.
void drawSegment(SpanSink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

// Draws segments as points arrive: each point ends the previous segment and
// starts the next. close() adds the segment from the last point to the first,
// so a closed polyline draws every point and an open one all but the last.
class Polyline {
public:
    explicit Polyline(SpanSink& sink) : sink_(sink) {}
    void add(int64_t x, int64_t y)
    {
        if (count_++ == 0) {
            first_ = last_ = {x, y};
            return;
        }
        int64_t dx = x - last_.x, dy = y - last_.y;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
            // Neighbours (the curves' points): the segment is its start pixel.
            if (dx | dy) sink_.pixel(last_.x, last_.y);
        } else {
            drawSegment(sink_, last_.x, last_.y, x, y);
        }
        last_ = {x, y};
    }
    void add(Point64 p) { add(p.x, p.y); }
    void close()
    {
        if (count_ > 1) add(first_.x, first_.y);
    }
    int64_t count() const { return count_; }

private:
    SpanSink& sink_;
    Point64 first_{0, 0}, last_{0, 0};
    int64_t count_ = 0;
};

} // namespace gdi

#endif
