/*
 * Where geometry goes: shapes describe their pixels as horizontal spans and
 * hand them to a sink, which paints what falls inside the visible bounds and
 * drops the rest. Geometry is computed in unbounded 64-bit coordinates; the
 * visible bounds let a shape skip rows nobody sees, which must never change
 * the pixels that are seen.
 */
#ifndef KANVO_PLATFORM_GDI_SHAPES_SPAN_SINK_H
#define KANVO_PLATFORM_GDI_SHAPES_SPAN_SINK_H

#include <cstdint>

namespace gdi {

struct Point64 {
    int64_t x, y;
};

// A box of pixels: left <= x < right, top <= y < bottom.
struct Box {
    int64_t left, top, right, bottom;
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    // The box of two corners in any order.
    static Box ordered(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
    {
        return Box{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    }
};

class SpanSink {
public:
    explicit SpanSink(Box visibleBounds) : visible(visibleBounds) {}
    virtual ~SpanSink() = default;
    // Paints x0 <= x < x1 on row y (nothing when x1 <= x0).
    virtual void span(int64_t y, int64_t x0, int64_t x1) = 0;
    void pixel(int64_t x, int64_t y) { span(y, x, x + 1); }
    const Box visible;
};

// ceil(p / q) for q > 0 and any p.
inline int64_t ceilDiv(int64_t p, int64_t q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); }
inline __int128 ceilDiv128(__int128 p, __int128 q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); }

} // namespace gdi

#endif
