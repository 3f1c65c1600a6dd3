// Coverage blending, per channel with rounding.
#include "platform/gdi/raster/blend.h"

#include <algorithm>

namespace gdi {

void blendCoverage(const Surface& s, int64_t left, int64_t top, int32_t width, int32_t height,
                   const uint8_t* coverage, int32_t pitch, uint32_t pixel)
{
    if (!coverage || width <= 0 || height <= 0) return;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + width, s.width);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + height, s.height);
    const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* mask = coverage + size_t(y - top) * size_t(pitch);
        uint32_t* row = s.row(y);
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t a = mask[x - left];
            if (a == 0) continue;
            if (a == 255) {
                row[x] = pixel;
                continue;
            }
            const uint32_t d = row[x], keep = 255 - a;
            auto mix = [&](uint32_t src, uint32_t dst) { return (src * a + dst * keep + 127) / 255; };
            row[x] = mix(r, d >> 16 & 0xFF) << 16 | mix(g, d >> 8 & 0xFF) << 8 | mix(b, d & 0xFF);
        }
    }
}

} // namespace gdi
