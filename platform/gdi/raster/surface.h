/*
 * The pixels a drawing call works on: a view of a bitmap's memory, 32-bit
 * 0x00RRGGBB, rows top first. Only raster/ reads or writes through it.
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_SURFACE_H
#define KANVO_PLATFORM_GDI_RASTER_SURFACE_H

#include "platform/gdi/shapes/span_sink.h"

#include <cstddef>
#include <cstdint>

namespace gdi {

struct Surface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0; // in pixels
    uint32_t* row(int64_t y) const { return pixels + size_t(y) * stride; }
    Box bounds() const { return Box{0, 0, width, height}; }
};

} // namespace gdi

#endif
