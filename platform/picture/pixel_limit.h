/*
 * The pixel limit: how many pixels a picture may have before the loader
 * refuses it, and the size checks every decoder makes before it asks for its
 * buffer. The converter applies the same limit to the pictures it reads.
 */
#ifndef KANVO_PLATFORM_PICTURE_PIXEL_LIMIT_H
#define KANVO_PLATFORM_PICTURE_PIXEL_LIMIT_H

#include <cstdint>

namespace picture {

// What one request may cost at most: 50 million pixels make a 200 MB
// surface, and a save adds a 150 MB temporary BMP file and the converter's
// buffers; a server can afford that for a few requests at once. Real
// pictures fit well within it: a 45-megapixel photograph, an A4 page
// scanned at 600 dpi (35 million).
constexpr uint64_t kDefaultMaxPixels = 50000000;

// Widest picture we make: a row of 32-bit pixels must fit a 32-bit stride.
constexpr int64_t kMaxWidth = INT32_MAX / 4;

// The limit a setting's text gives: a plain decimal number from 1 up,
// surrounded by nothing but blanks. Anything else (absent, empty, 0, signs,
// trailing letters, too large for 64 bits) gives the default.
uint64_t parsePixelLimit(const char* text);

// True when width x height is a size we make: both at least 1, the width
// at most kMaxWidth, the height at most INT32_MAX, the product within limit.
bool sizeWithinLimit(int64_t width, int64_t height, uint64_t limit);

// The limit in force: KANVO_MAX_PIXELS as parsePixelLimit reads it, taken
// from the environment once per process.
uint64_t maxPixels();

} // namespace picture

#endif
