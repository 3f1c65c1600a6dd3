// Maps a picture onto a palette with Floyd-Steinberg error diffusion, rows
// walked in alternate directions (serpentine) so that the error does not
// drift to one side.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

// Fills out (size, palette, indices) for image and palette (1 to 256 entries).
void ditherFloydSteinberg(const RgbImage& image, const std::vector<Rgb>& palette, IndexedImage& out);

} // namespace gifwriter
