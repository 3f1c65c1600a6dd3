// Pictures of at most 256 distinct colours go to the GIF file as they are:
// the colour table holds exactly the picture's colours and every pixel keeps
// its colour.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

// Fills out with the picture's own colours, in order of first appearance,
// and one index per pixel. Returns false, leaving out unspecified, as soon
// as a 257th colour turns up.
bool buildExactPalette(const RgbImage& image, IndexedImage& out);

} // namespace gifwriter
