/*
 * BmpLayout: what a BMP file's headers say, checked. Reading it leaves the
 * stream anywhere; the pixels begin at pixelOffset from the file's start.
 *
 * Headers: OS/2 1.x (12 bytes: 16-bit sizes, 3-byte palette entries),
 * OS/2 2.x (16 to 64 bytes), Windows 40 (with 12 or 16 bytes of masks after
 * it for bit fields), 52, 56, 108 and 124 (masks inside the header).
 */
#ifndef KANVO_PLATFORM_PICTURE_BMP_LAYOUT_H
#define KANVO_PLATFORM_PICTURE_BMP_LAYOUT_H

#include "platform/picture/decoders.h"

#include <cstdint>

namespace picture {

enum class BmpCoding { indexed, direct, rle8, rle4, rle24 };

struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;       // rows, always positive
    bool topDown = false;     // rows stored top row first
    int bitsPerPixel = 0;     // 1, 2, 4, 8 (indexed, rle8, rle4), 16, 24, 32 (direct), 24 (rle24)
    BmpCoding coding = BmpCoding::indexed;
    // Direct 16- and 32-bit pixels: red, green, blue and alpha masks; an alpha
    // mask of 0 means the pixels are opaque. 24-bit pixels ignore them.
    uint32_t masks[4] = {};
    // Indexed pixels: 0x00RRGGBB by index; indexes past the file's palette
    // are black.
    uint32_t palette[256] = {};
    uint64_t pixelOffset = 0;
};

// False when the headers are truncated, damaged or describe pixels we do not
// decode (compressed with JPEG, PNG or Huffman, 64 bits per pixel).
bool readBmpLayout(const PictureStream& stream, BmpLayout& layout);

} // namespace picture

#endif
