/*
 * Storing one pixel value many times: the inner loop of every span. Long
 * runs go out sixteen bytes per store, or thirty-two where the processor
 * has AVX2 (chosen once, at run time).
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_FILL_PIXELS_H
#define KANVO_PLATFORM_GDI_RASTER_FILL_PIXELS_H

#include <cstddef>
#include <cstdint>

namespace gdi {

// Runs of at least this many pixels go to fillLongRun.
constexpr size_t kLongRun = 16;
void fillLongRun(uint32_t* out, size_t count, uint32_t pixel);

inline void fillPixels(uint32_t* out, size_t count, uint32_t pixel)
{
    if (count >= kLongRun) {
        fillLongRun(out, count, pixel);
        return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = pixel;
}

} // namespace gdi

#endif
