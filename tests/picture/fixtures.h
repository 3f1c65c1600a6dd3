/*
 * Fixtures for the picture tests: small files of every format built in
 * code (BMP and GIF byte by byte, PNG through libpng's writer, JPEG through
 * libjpeg's compressor), and loading through the loader into a vector with a
 * count of allocator calls.
 */
#pragma once

#include "platform/picture/picture_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace picture_test {

using Bytes = std::vector<uint8_t>;

struct Loaded {
    picture::LoadStatus status = picture::LoadStatus::invalidPicture;
    int width = 0;
    int height = 0;
    int allocations = 0;
    std::vector<uint32_t> pixels; // top-down, 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Loaded loadBytes(const Bytes& bytes);
Loaded loadFile(const std::string& path);
// Loads bytes through a file of the given name in the test's temporary
// folder, which is removed again.
Loaded loadAsFile(const std::string& name, const Bytes& bytes);

// Little-endian appenders for hand-built files.
void put16(Bytes& out, uint32_t v);
void put32(Bytes& out, uint32_t v);

// A BMP file: the 14-byte file header, the info header given as bytes
// (size field included), then extra (masks, palette) and the pixel bytes.
// bfOffBits points right after extra unless pixelOffset is set.
Bytes makeBmp(const Bytes& infoHeader, const Bytes& extra, const Bytes& pixels, int64_t pixelOffset = -1);
// The common Windows info header of the given size (40, 52, 56, 108, 124),
// zero past the 40-byte fields except masks (red, green, blue, alpha).
Bytes windowsInfoHeader(uint32_t size, int32_t width, int32_t height, int bits, uint32_t compression,
                        uint32_t colorsUsed = 0, const std::vector<uint32_t>& masks = {});

// A GIF file with one image on a logical screen: global colour table of
// 2^tableBits entries (from colors, the rest black), LZW code size 8 so that
// any index up to 255 can be stored, optional transparent index.
struct GifSpec {
    int screenWidth, screenHeight;
    int left, top, width, height;
    std::vector<uint32_t> colors; // 0x00RRGGBB
    int tableBits = 1;            // global table of 2^tableBits entries; 0: none
    int transparent = -1;
    bool interlaced = false;
    std::vector<uint8_t> indexes; // width * height, in the order the file stores rows
    bool secondFrame = false;     // append a second, different image
};
Bytes makeGif(const GifSpec& spec);

// A PNG through libpng's full writer; rows are raw bytes in the file's format.
struct PngSpec {
    int width, height;
    int colorType, bitDepth;
    bool interlaced = false;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint8_t> paletteAlpha; // tRNS for palettes
    int transparentGrey = -1;          // tRNS for grey
    int transparentRgb[3] = {-1, -1, -1};
    std::vector<Bytes> rows;
};
Bytes makePng(const PngSpec& spec);

// A JPEG through libjpeg: components 1 (grey), 3 (RGB in, YCbCr stored) or
// 4 (CMYK stored as given; adobe: with the Adobe marker that flags inverted
// CMYK). Every component is sampled at full resolution. samples holds width * height * components bytes.
struct JpegSpec {
    int width, height, components;
    std::vector<uint8_t> samples;
    bool progressive = false;
    bool adobe = false;
    bool ycck = false; // 4 components stored as YCCK (always with the Adobe marker)
    int quality = 95;
    // Grey only: a progressive script of 11 scans for the DC and 11 for each
    // of this many AC coefficients (successive approximation from bit 10).
    int acBands = 0;
};
Bytes makeJpeg(const JpegSpec& spec);

// A picture of width x height pixels as a writeBmp24 file.
Bytes bmp24Of(int width, int height, const std::vector<uint32_t>& pixels);

} // namespace picture_test
