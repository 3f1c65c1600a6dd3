// Errors are carried in sixteenths of a level, in two rows of three
// channels with one spare pixel at each end, so the 7/16, 3/16, 5/16 and
// 1/16 shares need no edge tests.
#include "gifwriter/dither.h"

#include "gifwriter/nearest_color.h"

#include <algorithm>
#include <utility>

namespace gifwriter {

void ditherFloydSteinberg(const RgbImage& image, const std::vector<Rgb>& palette, IndexedImage& out)
{
    const int width = image.width;
    const int height = image.height;
    out.width = width;
    out.height = height;
    out.palette = palette;
    out.indices.assign(size_t(width) * size_t(height), 0);

    NearestColor lookup(palette);
    const size_t rowCells = (size_t(width) + 2) * 3;
    std::vector<int32_t> current(rowCells, 0), next(rowCells, 0);

    for (int y = 0; y < height; ++y) {
        const bool forward = (y % 2) == 0;
        const int step = forward ? 1 : -1;
        int x = forward ? 0 : width - 1;
        const uint8_t* src = image.rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        uint8_t* dst = out.indices.data() + size_t(y) * size_t(width) + size_t(x);
        std::fill(next.begin(), next.end(), 0);
        for (int n = 0; n < width; ++n, x += step, src += step * 3, dst += step) {
            int32_t* here = &current[size_t(x + 1) * 3];
            int32_t* below = &next[size_t(x + 1) * 3];
            int value[3];
            for (int c = 0; c < 3; ++c) {
                // The carried sixteenths rounded to the nearest level (halves
                // up: an arithmetic shift, no branch on the sign).
                value[c] = std::clamp(src[c] + ((here[c] + 8) >> 4), 0, 255);
            }
            uint8_t index = lookup.nearest(value[0], value[1], value[2]);
            *dst = index;
            const Rgb& chosen = palette[index];
            const int error[3] = {value[0] - chosen.r, value[1] - chosen.g, value[2] - chosen.b};
            for (int c = 0; c < 3; ++c) {
                int e = error[c];
                here[step * 3 + c] += e * 7;
                below[-step * 3 + c] += e * 3;
                below[c] += e * 5;
                below[step * 3 + c] += e;
            }
        }
        std::swap(current, next);
    }
}

} // namespace gifwriter
