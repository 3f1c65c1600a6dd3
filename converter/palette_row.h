// Colour-index rows to RGB rows, shared by the readers' 8-bit paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

// One colour as red | green << 8 | blue << 16, so a pixel is one load and
// one store.
inline uint32_t packRgb(unsigned red, unsigned green, unsigned blue)
{
    return red | green << 8 | blue << 16;
}

// Writes width RGB triples to out from width indexes. Each store writes four
// bytes, the fourth overwritten by the next pixel, so the last pixel is
// stored bytewise to stay inside the row. indexes may lie inside out at
// offset 2 * width or later: every index is read before a store reaches it.
inline void expandIndexes(const JSAMPLE* indexes, JSAMPLE* out, JDIMENSION width, const uint32_t* packed)
{
    if (width == 0) return;
    const JDIMENSION last = width - 1;
    for (JDIMENSION i = 0; i < last; ++i) {
        uint32_t color = packed[indexes[i]];
        std::memcpy(out + size_t(3) * i, &color, 4);
    }
    uint32_t color = packed[indexes[last]];
    JSAMPLE* tail = out + size_t(3) * last;
    tail[0] = JSAMPLE(color);
    tail[1] = JSAMPLE(color >> 8);
    tail[2] = JSAMPLE(color >> 16);
}
