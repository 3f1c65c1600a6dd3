/*
 * One reader of a BMP file's headers, without policy: it reads the fields
 * that the bytes hold, in file order, and judges none of them. The picture
 * loader, the converter and the GIF writer each apply their own acceptance
 * rules and errors on top.
 *
 * The file header (14 bytes: "BM", file size, pixel offset) is followed by
 * an information header whose first 4 bytes give its size: 12 for the OS/2
 * 1.x form (16-bit width and height, nothing past the depth), 16 to 64 for
 * the OS/2 2.x forms and 40, 52, 56, 108 or 124 for the Windows forms, which
 * share the 40-byte layout and carry the bit-field masks from byte 40 on.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bmp {

constexpr size_t kFileHeaderBytes = 14;
// The file header and the information header's size field: what a reader
// needs before it knows how long the headers are.
constexpr size_t kHeadersPrefixBytes = kFileHeaderBytes + 4;
constexpr size_t kMaxInfoHeaderBytes = 124;
constexpr uint32_t kCoreHeaderBytes = 12;

// The compression field's values.
enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3, // Huffman 1D in an OS/2 2.x header
    kJpeg = 4,      // RLE24 in an OS/2 2.x header
    kPng = 5,
    kAlphaBitFields = 6,
};

struct BmpHeaders {
    uint8_t signature[2] = {}; // "BM" in a BMP file
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;  // from the file's start
    uint32_t infoSize = 0;     // the information header's own size field
    // The fields of the information header that lie within both infoSize
    // and the bytes given; the others are 0. An OS/2 1.x header's 16-bit
    // width and height are widened without sign.
    int32_t width = 0;
    int32_t height = 0;        // negative: rows stored top row first
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
    uint32_t masks[4] = {};    // red, green, blue, alpha, inside headers of 52 bytes and more

    bool coreHeader() const { return infoSize == kCoreHeaderBytes; }
    // The length of both headers as the size field gives it.
    uint64_t headersLength() const { return kFileHeaderBytes + uint64_t(infoSize); }
};

// Reads the headers from the file's first bytes. False only when fewer than
// kHeadersPrefixBytes are given.
bool readBmpHeaders(std::span<const uint8_t> bytes, BmpHeaders& out);

} // namespace bmp
