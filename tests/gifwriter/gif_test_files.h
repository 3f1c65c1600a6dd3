// Files for the GIF writer's tests: BMP files built byte by byte (so that
// tests can damage any field), GIF files decoded with giflib, the automation
// strings BMPTOGIF takes, and a scratch directory per test.
#pragma once

#include "tests/support/png_io.h"

#include "platform/automation/automation.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gifwriter_test {

using testing_support::RgbImage;

RgbImage makeImage(int width, int height, uint32_t (*color)(int x, int y));

// A 24-bit BMP with a 40-byte info header, rows bottom-up unless topDown.
std::vector<uint8_t> bmp24(const RgbImage& image, bool topDown = false);
// An 8-bit colour-mapped BMP; palette entries are 0x00RRGGBB.
std::vector<uint8_t> bmp8(int width, int height, const std::vector<uint32_t>& palette,
                          const std::vector<uint8_t>& indices);

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::filesystem::path& path);
void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);

struct DecodedGif {
    bool ok = false;
    std::string version;  // "GIF89a"
    int colorTableSize = 0;
    RgbImage image;
};
DecodedGif decodeGif(const std::filesystem::path& path);

double psnr(const RgbImage& a, const RgbImage& b);

// An automation string holding 8-bit text: a 32-bit length prefix (by
// default the byte count) and two NUL bytes after the text.
class ByteString {
public:
    explicit ByteString(const std::string& text) : ByteString(text, uint32_t(text.size())) {}
    ByteString(const std::string& text, uint32_t lengthPrefix);
    BSTR* address() { return &bstr_; }

private:
    std::vector<uint32_t> storage_;
    BSTR bstr_;
};

// BMPTOGIF on two file names.
int32_t bmpToGif(const std::filesystem::path& bmp, const std::filesystem::path& gif);

// A fresh empty directory, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::vector<std::string> names() const; // what the directory holds

private:
    std::filesystem::path path_;
};

} // namespace gifwriter_test
