/*
 * Coverage blending for text: each pixel moves from what is there towards the
 * colour by coverage / 255 (0 leaves it, 255 replaces it), clipped to the
 * surface.
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_BLEND_H
#define KANVO_PLATFORM_GDI_RASTER_BLEND_H

#include "platform/gdi/raster/surface.h"

#include <cstdint>

namespace gdi {

// Blends a width x height coverage mask (rows pitch bytes apart) whose top
// left pixel lands on (left, top).
void blendCoverage(const Surface& surface, int64_t left, int64_t top, int32_t width, int32_t height,
                   const uint8_t* coverage, int32_t pitch, uint32_t pixel);

} // namespace gdi

#endif
