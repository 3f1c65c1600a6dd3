/*
 * The sink that turns spans into pixels: clips each span to the surface (the
 * one place where clipping happens) and paints it in one colour.
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_SPAN_PAINTER_H
#define KANVO_PLATFORM_GDI_RASTER_SPAN_PAINTER_H

#include "platform/gdi/raster/fill_pixels.h"
#include "platform/gdi/raster/surface.h"
#include "platform/gdi/shapes/span_sink.h"

#include <algorithm>

namespace gdi {

class SpanPainter final : public SpanSink {
public:
    SpanPainter(const Surface& surface, uint32_t pixel) : SpanSink(surface.bounds()), surface_(surface), pixel_(pixel)
    {
    }
    void span(int64_t y, int64_t x0, int64_t x1) override
    {
        if (y < 0 || y >= surface_.height) return;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, surface_.width);
        if (x0 >= x1) return;
        fillPixels(surface_.row(y) + x0, size_t(x1 - x0), pixel_);
    }

private:
    Surface surface_;
    uint32_t pixel_;
};

} // namespace gdi

#endif
