/*
 * The pixel limit: how many pixels a picture may have before the loader
 * refuses it, and the size checks every decoder makes before it asks for its
 * buffer.
 */
#ifndef KANVO_PLATFORM_PICTURE_PIXEL_LIMIT_H
#define KANVO_PLATFORM_PICTURE_PIXEL_LIMIT_H

#include <cstdint>

namespace picture {

constexpr uint64_t kDefaultMaxPixels = 100000000;

// Widest picture we make: a row of 32-bit pixels must fit a 32-bit stride.
constexpr int64_t kMaxWidth = INT32_MAX / 4;

// The limit a setting's text gives: a plain decimal number from 1 up,
// surrounded by nothing but blanks. Anything else (absent, empty, 0, signs,
// trailing letters, too large for 64 bits) gives the default.
uint64_t parsePixelLimit(const char* text);

// True when width x height is a size we make: both at least 1, the width
// at most kMaxWidth, the height at most INT32_MAX, the product within limit.
bool sizeWithinLimit(int64_t width, int64_t height, uint64_t limit);

} // namespace picture

#endif
