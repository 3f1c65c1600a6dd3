// BMP and GIF files written from code for the converter's tests, each with
// the picture a correct reader must deliver.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/png_io.h"

namespace converter_test {

using Bytes = std::vector<uint8_t>;
using testing_support::RgbImage;

struct BmpSpec {
    int headerSize = 40; // 12, 40 or 64 are valid
    int32_t width = 4;
    int32_t height = 3;
    int bitsPerPixel = 24;
    int planes = 1;
    int compression = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    int32_t colorsUsed = 0;        // written as biClrUsed
    int paletteEntries = 256;      // entries actually written (8-bit)
    int gapBytes = 0;              // extra bytes before the pixels
    std::optional<int32_t> offBits; // overrides the computed offset
    // Pixel colour (24-bit) or index (8-bit) at (x, y), y = 0 the top.
    std::function<uint32_t(int x, int y)> pixel;
};

struct Fixture {
    Bytes bytes;
    RgbImage expected; // what the compressor must receive, top row first
};

// The palette used by 8-bit fixtures: entry i is a colour derived from i.
uint32_t paletteColor(int index);

Fixture makeBmp(const BmpSpec& spec);

// LZW code stream writer: codes of given widths, least significant bit first.
Bytes packCodes(const std::vector<std::pair<int, int>>& codesAndWidths);
// A complete LZW stream (clear code first, end code last) for the indexes.
// With clearWhenFull false, a full table stays full: 12-bit codes, no new
// entries, to the end.
Bytes lzwEncode(const std::vector<uint8_t>& indexes, int minCodeSize, bool clearWhenFull = true);

struct GifSpec {
    std::string signature = "GIF89a";
    int width = 5;
    int height = 4;
    std::vector<uint32_t> globalTable; // empty: no global table
    int globalSizeBits = -1;           // coded length 2 << bits; -1: from table size
    uint8_t aspect = 0;
    Bytes beforeImage;                 // extensions, stray bytes
    std::vector<uint32_t> localTable;
    bool interlaced = false;
    int minCodeSize = 8;
    // Image data; when empty, the indexes are encoded with lzwEncode.
    std::optional<Bytes> data;
    std::vector<uint8_t> indexes;      // file order
    int subBlockSize = 255;
    bool terminate = true;             // zero-length sub-block and trailer
};

Bytes makeGif(const GifSpec& spec);

// Display-order picture of a GIF fixture whose indexes are in file order.
RgbImage gifPicture(const GifSpec& spec, const std::vector<uint8_t>& fileOrderIndexes);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

} // namespace converter_test
