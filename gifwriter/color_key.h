// A colour as one 24-bit key (red highest), and where a key starts probing
// in the writer's small open-addressed colour tables.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

inline uint32_t colorKey(const uint8_t* rgb) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }
inline uint32_t colorKey(const Rgb& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Multiplicative hashing; slots is a power of two.
inline size_t firstSlot(uint32_t key, size_t slots) { return size_t((key * 2654435761u) >> 8) & (slots - 1); }

} // namespace gifwriter
