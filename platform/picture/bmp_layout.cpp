/*
 * Reading and checking a BMP file's headers, bit-field masks and palette.
 * The fields come from the one BMP header reader (bmp_headers.h), which
 * leaves those past a short header 0: the documented defaults of the OS/2
 * 2.x header.
 */
#include "platform/picture/bmp_layout.h"
#include "platform/picture/bmp_headers.h"

#include <cstring>

namespace picture {

namespace {

using bmp::kAlphaBitFields;
using bmp::kBitFields;
using bmp::kJpeg;
using bmp::kRgb;
using bmp::kRle4;
using bmp::kRle8;

uint32_t u32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readExactly(std::FILE* file, unsigned char* out, size_t length)
{
    return std::fread(out, 1, length, file) == length;
}

bool windowsHeaderSize(uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool os2v2HeaderSize(uint32_t size)
{
    return size >= 16 && size <= 64 && !windowsHeaderSize(size);
}

void setDefaultMasks(BmpLayout& layout)
{
    if (layout.bitsPerPixel == 16) {
        layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    } else {
        layout.masks[0] = 0xFF0000, layout.masks[1] = 0x00FF00, layout.masks[2] = 0x0000FF;
    }
    layout.masks[3] = 0;
}

} // namespace

bool readBmpLayout(const PictureStream& stream, BmpLayout& layout)
{
    std::FILE* file = stream.file;
    unsigned char header[bmp::kFileHeaderBytes + bmp::kMaxInfoHeaderBytes] = {};
    if (!readExactly(file, header, bmp::kHeadersPrefixBytes)) return false;
    bmp::BmpHeaders headers;
    bmp::readBmpHeaders(std::span(header, bmp::kHeadersPrefixBytes), headers);
    if (headers.signature[0] != 'B' || headers.signature[1] != 'M') return false;
    layout.pixelOffset = headers.pixelOffset;
    const uint32_t infoSize = headers.infoSize;
    const bool os2v1 = headers.coreHeader();
    const bool os2v2 = os2v2HeaderSize(infoSize);
    if (!os2v1 && !os2v2 && !windowsHeaderSize(infoSize)) return false;
    if (!readExactly(file, header + bmp::kHeadersPrefixBytes, infoSize - 4)) return false;
    bmp::readBmpHeaders(std::span(header, size_t(headers.headersLength())), headers);

    int64_t width = headers.width, height = headers.height;
    const uint32_t planes = headers.planes, bits = headers.bitCount;
    const uint32_t compression = headers.compression, colorsUsed = headers.colorsUsed;
    if (planes != 1 || width < 1 || height == 0) return false;
    layout.topDown = height < 0;
    if (height < 0) height = -height; // from a 32-bit field, so no overflow in 64 bits
    if (width > INT32_MAX || height > INT32_MAX) return false;
    layout.width = int32_t(width);
    layout.height = int32_t(height);
    layout.bitsPerPixel = int(bits);

    // What the compression field and the depth allow together.
    uint32_t maskBytesAfterHeader = 0;
    switch (compression) {
    case kRgb:
        if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
            layout.coding = BmpCoding::indexed;
        } else if (bits == 16 || bits == 24 || bits == 32) {
            layout.coding = BmpCoding::direct;
            setDefaultMasks(layout);
        } else {
            return false;
        }
        break;
    case kRle8:
    case kRle4:
        if (bits != (compression == kRle8 ? 8u : 4u)) return false;
        // Run-length data is bottom-up by definition; a top-down height
        // contradicts it.
        if (layout.topDown) return false;
        layout.coding = compression == kRle8 ? BmpCoding::rle8 : BmpCoding::rle4;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (os2v2 || (bits != 16 && bits != 32)) return false;
        layout.coding = BmpCoding::direct;
        if (infoSize == 40) {
            maskBytesAfterHeader = compression == kBitFields ? 12 : 16;
        } else {
            // Masks inside the header; a 52-byte header has no alpha mask,
            // which the reader leaves 0.
            for (int i = 0; i < 4; ++i) layout.masks[i] = headers.masks[i];
        }
        break;
    case kJpeg:
        // In an OS/2 2.x header the value means RLE24; in a Windows header, a
        // JPEG stream we do not decode here.
        if (!os2v2 || bits != 24 || layout.topDown) return false;
        layout.coding = BmpCoding::rle24;
        break;
    default:
        return false;
    }
    if (maskBytesAfterHeader) {
        unsigned char masks[16];
        if (!readExactly(file, masks, maskBytesAfterHeader)) return false;
        for (uint32_t i = 0; i < maskBytesAfterHeader / 4; ++i) layout.masks[i] = u32(masks + 4 * i);
    }
    if (bits == 16) {
        for (uint32_t& mask : layout.masks) mask &= 0xFFFF;
    }

    const uint64_t paletteStart = headers.headersLength() + maskBytesAfterHeader;
    if (layout.pixelOffset < paletteStart) return false;
    std::memset(layout.palette, 0, sizeof layout.palette);
    if (layout.coding == BmpCoding::direct || layout.coding == BmpCoding::rle24) return true;

    // The palette: as many entries as the header says (all 2^bits when it
    // says 0 or more than that), but never past the pixels: files with a
    // shorter palette than their header implies are common.
    const uint32_t entryBytes = os2v1 ? 3 : 4;
    const uint32_t fullCount = 1u << bits;
    uint64_t count = colorsUsed == 0 || colorsUsed > fullCount ? fullCount : colorsUsed;
    const uint64_t room = (layout.pixelOffset - paletteStart) / entryBytes;
    if (count > room) count = room;
    if (count == 0) return false;
    unsigned char entries[256 * 4];
    if (!readExactly(file, entries, size_t(count * entryBytes))) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = entries + i * entryBytes;
        layout.palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    return true;
}

} // namespace picture
