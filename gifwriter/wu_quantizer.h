// Wu's colour quantiser (X. Wu, "Efficient statistical computations for
// optimal color quantization", Graphics Gems II, 1991): a histogram of colour
// moments over a 32x32x32 grid, summed so that the moments of any box come
// from eight lookups, then the box of largest variance is cut in two, on the
// axis and at the plane that leave the least squared error, until there are
// as many boxes as colours wanted. Each box's colour is the mean of the
// pixels it holds, at full precision.
#pragma once

#include "gifwriter/flat_colors.h"
#include "gifwriter/images.h"

namespace gifwriter {

// At most maxColors (1 to 256) colours for the picture's pixels, leaving
// out those whose colour is in leaveOut (they have entries of their own);
// fewer when the pixels fill fewer grid cells, none when no pixel is left.
std::vector<Rgb> wuQuantize(const RgbImage& image, int maxColors, const ColorSet& leaveOut);

} // namespace gifwriter
