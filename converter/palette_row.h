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

// Writes width RGB triples to out from width indexes: four pixels at a time
// as three 32-bit stores, then the last one to four pixels singly, each with
// a four-byte store whose fourth byte the next pixel overwrites, the very
// last bytewise to stay inside the row. indexes may lie inside out at offset
// 2 * width or later: every index is read before a store reaches it.
inline void expandIndexes(const JSAMPLE* indexes, JSAMPLE* out, JDIMENSION width, const uint32_t* packed)
{
    JDIMENSION i = 0;
    for (; i + 4 < width; i += 4) {
        const uint32_t a = packed[indexes[i]];
        const uint32_t b = packed[indexes[i + 1]];
        const uint32_t c = packed[indexes[i + 2]];
        const uint32_t d = packed[indexes[i + 3]];
        const uint32_t w0 = a | b << 24;
        const uint32_t w1 = b >> 8 | c << 16;
        const uint32_t w2 = c >> 16 | d << 8;
        JSAMPLE* at = out + size_t(3) * i;
        std::memcpy(at, &w0, 4);
        std::memcpy(at + 4, &w1, 4);
        std::memcpy(at + 8, &w2, 4);
    }
    if (i == width) return;
    const JDIMENSION last = width - 1;
    for (; i < last; ++i) {
        uint32_t color = packed[indexes[i]];
        std::memcpy(out + size_t(3) * i, &color, 4);
    }
    uint32_t color = packed[indexes[last]];
    JSAMPLE* tail = out + size_t(3) * last;
    tail[0] = JSAMPLE(color);
    tail[1] = JSAMPLE(color >> 8);
    tail[2] = JSAMPLE(color >> 16);
}
