// PNG files in and out for tests: 8-bit RGB, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
    uint32_t pixel(int x, int y) const // 0x00RRGGBB
    {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Reads any PNG as 8-bit RGB (alpha dropped); false when it cannot.
bool readPng(const std::string& path, RgbImage& out);
bool writePng(const std::string& path, const RgbImage& image);

} // namespace testing_support
