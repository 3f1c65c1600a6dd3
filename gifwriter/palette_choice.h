// The colour table for a picture of more than 256 colours: its flat colours
// exactly, then Wu's quantiser for all other pixels with the entries left.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

// Flat colours get at most this many entries, so the quantiser always has
// three quarters of the table for the rest of the picture.
constexpr size_t kMaxFlatColors = 64;

// 1 to 256 entries.
std::vector<Rgb> choosePalette(const RgbImage& image);

} // namespace gifwriter
