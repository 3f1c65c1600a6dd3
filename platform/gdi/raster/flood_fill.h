/*
 * Flood fill of the 4-connected region of one colour around a seed (left,
 * right, up and down neighbours; diagonals do not connect), bounded by the
 * surface's edges. A scanline fill with its own span stack: memory grows with
 * the region's shape, never with the call depth.
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_FLOOD_FILL_H
#define KANVO_PLATFORM_GDI_RASTER_FLOOD_FILL_H

#include "platform/gdi/raster/surface.h"

namespace gdi {

// Repaints with fill the region of pixels equal to target (compared in their
// low 24 bits) around (x, y). False when the seed is outside the surface or
// has another colour; then nothing changes. fill == target changes nothing
// and succeeds.
bool floodFill(const Surface& surface, int64_t x, int64_t y, uint32_t target, uint32_t fill);

// The region of pixels not equal to border around (x, y), painted with fill
// when paints. False when the seed is outside or has the border colour.
bool floodFillBorder(const Surface& surface, int64_t x, int64_t y, uint32_t border, uint32_t fill, bool paints);

} // namespace gdi

#endif
