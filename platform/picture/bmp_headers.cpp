/*
 * bmp_headers.h. All fields are little-endian.
 */
#include "platform/picture/bmp_headers.h"

#include <algorithm>

namespace bmp {
namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

bool readBmpHeaders(std::span<const uint8_t> bytes, BmpHeaders& out)
{
    out = BmpHeaders{};
    if (bytes.size() < kHeadersPrefixBytes) return false;
    const uint8_t* file = bytes.data();
    out.signature[0] = file[0];
    out.signature[1] = file[1];
    out.fileSize = u32(file + 2);
    out.pixelOffset = u32(file + 10);
    out.infoSize = u32(file + 14);

    // The information header as far as both its size and the bytes reach;
    // a field that ends past that stays 0.
    const uint8_t* info = file + kFileHeaderBytes;
    const size_t length = std::min<uint64_t>(out.infoSize, bytes.size() - kFileHeaderBytes);
    auto has = [length](size_t offset, size_t bytes) { return offset + bytes <= length; };
    if (out.coreHeader()) {
        if (has(4, 2)) out.width = u16(info + 4);
        if (has(6, 2)) out.height = u16(info + 6);
        if (has(8, 2)) out.planes = u16(info + 8);
        if (has(10, 2)) out.bitCount = u16(info + 10);
        return true;
    }
    if (has(4, 4)) out.width = int32_t(u32(info + 4));
    if (has(8, 4)) out.height = int32_t(u32(info + 8));
    if (has(12, 2)) out.planes = u16(info + 12);
    if (has(14, 2)) out.bitCount = u16(info + 14);
    if (has(16, 4)) out.compression = u32(info + 16);
    if (has(20, 4)) out.imageSize = u32(info + 20);
    if (has(24, 4)) out.xPelsPerMeter = int32_t(u32(info + 24));
    if (has(28, 4)) out.yPelsPerMeter = int32_t(u32(info + 28));
    if (has(32, 4)) out.colorsUsed = u32(info + 32);
    if (has(36, 4)) out.colorsImportant = u32(info + 36);
    for (size_t i = 0; i < 4; ++i) {
        if (has(40 + 4 * i, 4)) out.masks[i] = u32(info + 40 + 4 * i);
    }
    return true;
}

} // namespace bmp
