/*
 * Run-length coded BMP pixels (RLE8, RLE4 and OS/2's RLE24), read from the stream's
 * current position to the end-of-bitmap code.
 */
#ifndef KANVO_PLATFORM_PICTURE_BMP_RLE_H
#define KANVO_PLATFORM_PICTURE_BMP_RLE_H

#include "platform/picture/bmp_layout.h"
#include "platform/picture/pixel_target.h"

#include <cstdio>

namespace picture {

// Pixels that the codes skip (delta, early end of line or of bitmap) are
// undefined in the format; they are white, as transparency is everywhere
// else. Runs past the right edge are cut there, codes past the last row are
// not read. Every pixel of the target is written once when the decode
// succeeds. False when the data ends before the last row is complete.
// Without a target (null) the codes are only read: that check tells whether
// the decode would succeed on the same bytes.
bool decodeBmpRle(std::FILE* file, const BmpLayout& layout, const PixelTarget* target);

} // namespace picture

#endif
