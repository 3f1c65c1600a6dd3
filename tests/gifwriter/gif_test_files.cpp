#include "tests/gifwriter/gif_test_files.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern "C" int32_t BMPTOGIF(BSTR* bmpName, BSTR* gifName);

namespace gifwriter_test {

RgbImage makeImage(int width, int height, uint32_t (*color)(int x, int y))
{
    RgbImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = color(x, y);
            uint8_t* p = &image.rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return image;
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

namespace {

std::vector<uint8_t> headers(int width, int height, int bitCount, uint32_t paletteCount, size_t pixelBytes)
{
    const uint32_t offset = 14 + 40 + paletteCount * 4;
    std::vector<uint8_t> bytes(offset + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, uint32_t(bytes.size()));
    put32(bytes, 10, offset);
    put32(bytes, 14, 40);
    put32(bytes, 18, uint32_t(width));
    put32(bytes, 22, uint32_t(height));
    put16(bytes, 26, 1);
    put16(bytes, 28, uint16_t(bitCount));
    put32(bytes, 34, uint32_t(pixelBytes));
    put32(bytes, 46, paletteCount);
    return bytes;
}

} // namespace

std::vector<uint8_t> bmp24(const RgbImage& image, bool topDown)
{
    const size_t stride = (size_t(image.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bytes =
        headers(image.width, topDown ? -image.height : image.height, 24, 0, stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        int fileRow = topDown ? y : image.height - 1 - y;
        uint8_t* dst = &bytes[54 + size_t(fileRow) * stride];
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* src = &image.rgb[(size_t(y) * image.width + x) * 3];
            dst[x * 3] = src[2];
            dst[x * 3 + 1] = src[1];
            dst[x * 3 + 2] = src[0];
        }
    }
    return bytes;
}

std::vector<uint8_t> bmp8(int width, int height, const std::vector<uint32_t>& palette,
                          const std::vector<uint8_t>& indices)
{
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    std::vector<uint8_t> bytes = headers(width, height, 8, uint32_t(palette.size()), stride * height);
    for (size_t i = 0; i < palette.size(); ++i) put32(bytes, 54 + i * 4, palette[i]); // B, G, R, 0
    const size_t pixels = 54 + palette.size() * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&bytes[pixels + size_t(height - 1 - y) * stride], &indices[size_t(y) * width], size_t(width));
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DecodedGif decodeGif(const std::filesystem::path& path)
{
    DecodedGif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return result;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        result.image.width = gif->SWidth;
        result.image.height = gif->SHeight;
        result.image.rgb.assign(size_t(gif->SWidth) * gif->SHeight * 3, 0);
        bool inside = map && frame.ImageDesc.Left == 0 && frame.ImageDesc.Top == 0 &&
                      frame.ImageDesc.Width == gif->SWidth && frame.ImageDesc.Height == gif->SHeight;
        for (size_t i = 0; inside && i < size_t(gif->SWidth) * gif->SHeight; ++i) {
            int index = frame.RasterBits[i];
            if (index >= map->ColorCount) inside = false;
            else {
                result.image.rgb[i * 3] = map->Colors[index].Red;
                result.image.rgb[i * 3 + 1] = map->Colors[index].Green;
                result.image.rgb[i * 3 + 2] = map->Colors[index].Blue;
            }
        }
        result.ok = inside;
        result.colorTableSize = map ? map->ColorCount : 0;
    }
    DGifCloseFile(gif, &error);
    std::ifstream in(path, std::ios::binary);
    char version[7] = {};
    in.read(version, 6);
    result.version = version;
    return result;
}

double psnr(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.rgb.size())));
}

ByteString::ByteString(const std::string& text, uint32_t lengthPrefix)
{
    storage_.assign((4 + text.size() + 2 + 3) / 4, 0);
    auto* bytes = reinterpret_cast<char*>(storage_.data());
    std::memcpy(bytes, &lengthPrefix, 4);
    std::memcpy(bytes + 4, text.data(), text.size());
    bstr_ = reinterpret_cast<BSTR>(bytes + 4);
}

int32_t bmpToGif(const std::filesystem::path& bmp, const std::filesystem::path& gif)
{
    ByteString bmpName(bmp.string()), gifName(gif.string());
    return BMPTOGIF(bmpName.address(), gifName.address());
}

ScratchDir::ScratchDir()
{
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("gifwriter-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace gifwriter_test
