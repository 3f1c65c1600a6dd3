// The pictures the GIF writer passes between its steps: 8-bit RGB pixels as
// read from the BMP file, a colour table of at most 256 entries, and one
// table index per pixel as the GIF encoder takes them. Rows are top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gifwriter {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3, R then G then B
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr int kMaxColors = 256;

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;     // 1 to 256 entries
    std::vector<uint8_t> indices; // width * height, each below palette.size()
};

} // namespace gifwriter
