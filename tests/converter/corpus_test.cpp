// The shared corpus of outside BMP and GIF files: every file converts or
// fails cleanly with at most the two warnings and one error a conversion can
// write, and every file that an independent decoder reads cleanly gives
// libjpeg's own bytes for its picture.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/harness.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;
using namespace converter_test;

namespace {

std::vector<fs::path> corpusFiles(const char* folder)
{
    std::vector<fs::path> files;
    for (auto& entry : fs::recursive_directory_iterator(testing_support::corpusDir() / folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

uint32_t le(const Bytes& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

struct Expected {
    RgbImage image;
    int densityUnit = 0;
    int xDensity = 1;
    int yDensity = 1;
};

// A plain reading of the bitmap layouts the converter accepts; nullopt for
// anything else (the converter must then fail).
std::optional<Expected> decodeBmp(const Bytes& b)
{
    if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const uint32_t headerSize = le(b, 14, 4);
    if (headerSize != 12 && headerSize != 40 && headerSize != 64) return std::nullopt;
    if (b.size() < 14 + headerSize) return std::nullopt;
    Expected e;
    int64_t width, height, bits, planes, mapLength = 256, entrySize;
    if (headerSize == 12) {
        width = le(b, 18, 2), height = le(b, 20, 2), planes = le(b, 22, 2), bits = le(b, 24, 2), entrySize = 3;
    } else {
        width = int32_t(le(b, 18, 4)), height = int32_t(le(b, 22, 4));
        planes = le(b, 26, 2), bits = le(b, 28, 2), entrySize = 4;
        if (le(b, 30, 4) != 0) return std::nullopt;
        int32_t xppm = int32_t(le(b, 38, 4)), yppm = int32_t(le(b, 42, 4)), used = int32_t(le(b, 46, 4));
        if (xppm > 0 && yppm > 0) e.densityUnit = 2, e.xDensity = uint16_t(xppm / 100), e.yDensity = uint16_t(yppm / 100);
        if (bits == 8 && used > 256) return std::nullopt;
        if (used > 0) mapLength = used;
    }
    if ((bits != 8 && bits != 24) || planes != 1 || width <= 0 || height <= 0) return std::nullopt;
    if (width > 65500 || height > 65500) return std::nullopt;
    const size_t mapAt = 14 + headerSize;
    const size_t mapBytes = bits == 8 ? size_t(mapLength * entrySize) : 0;
    const int64_t offBits = int32_t(le(b, 10, 4));
    if (offBits < int64_t(mapAt + mapBytes)) return std::nullopt;
    const size_t stride = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
    if (uint64_t(offBits) + stride * uint64_t(height) > b.size()) return std::nullopt;
    e.image.width = int(width);
    e.image.height = int(height);
    e.image.rgb.resize(size_t(width * height * 3));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = &b[size_t(offBits) + stride * size_t(height - 1 - y)];
        uint8_t* out = &e.image.rgb[size_t(y * width * 3)];
        for (int64_t x = 0; x < width; ++x, out += 3) {
            if (bits == 24) {
                out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3];
            } else if (row[x] < mapLength) {
                const uint8_t* entry = &b[mapAt + size_t(row[x] * entrySize)];
                out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }
    }
    return e;
}

// The first image through giflib; nullopt when giflib does not read it.
std::optional<RgbImage> decodeGif(const fs::path& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return std::nullopt;
    std::optional<RgbImage> result;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& frame = gif->SavedImages[0];
        const int width = frame.ImageDesc.Width, height = frame.ImageDesc.Height;
        uint8_t table[256][3] = {};
        for (const ColorMapObject* map : {gif->SColorMap, frame.ImageDesc.ColorMap})
            if (map)
                for (int i = 0; i < map->ColorCount && i < 256; ++i)
                    table[i][0] = map->Colors[i].Red, table[i][1] = map->Colors[i].Green, table[i][2] = map->Colors[i].Blue;
        // DGifSlurp has already put interlaced rows in display order.
        RgbImage image;
        image.width = width;
        image.height = height;
        image.rgb.resize(size_t(width) * height * 3);
        for (size_t i = 0; i < size_t(width) * height; ++i) std::memcpy(&image.rgb[i * 3], table[frame.RasterBits[i]], 3);
        if (width > 0 && height > 0) result = image;
    }
    DGifCloseFile(gif, &error);
    return result;
}

// The sample kept in the repository for trying the tool.
TEST(ConverterSample, ConvertsToTheReference)
{
    const fs::path sample = testing_support::sourceDir() / "samples" / "sample.bmp";
    auto dir = scratchDir();
    std::optional<Expected> expected = decodeBmp(readFile(sample));
    ASSERT_TRUE(expected);
    Outcome outcome = convertCaptured(sample, dir / "sample.jpg");
    EXPECT_EQ(outcome.result, 243);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_TRUE(readFile(dir / "sample.jpg") ==
        referenceJpeg(expected->image, expected->densityUnit, expected->xDensity, expected->yDensity));
}

TEST(ConverterCorpus, BmpFiles)
{
    NEED_CORPUS_PATH(testing_support::corpusDir() / "bmp");
    auto dir = scratchDir();
    int compared = 0;
    for (const fs::path& file : corpusFiles("bmp")) {
        SCOPED_TRACE(file.string());
        Outcome outcome = convertCaptured(file, dir / "out.jpg");
        Bytes bytes = readFile(file);
        std::optional<Expected> expected = decodeBmp(bytes);
        if (expected) {
            ASSERT_EQ(outcome.result, 243);
            EXPECT_TRUE(outcome.messages.empty());
            EXPECT_TRUE(readFile(dir / "out.jpg") ==
                referenceJpeg(expected->image, expected->densityUnit, expected->xDensity, expected->yDensity));
            ++compared;
        } else if (!bytes.empty() && bytes[0] != 'G') {
            // The reader raises no warnings: one error and nothing else.
            EXPECT_EQ(outcome.result, 1);
            EXPECT_EQ(outcome.messages.size(), 1u);
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(ConverterCorpus, GifFiles)
{
    NEED_CORPUS_PATH(testing_support::corpusDir() / "gif");
    auto dir = scratchDir();
    int compared = 0;
    for (const fs::path& file : corpusFiles("gif")) {
        SCOPED_TRACE(file.string());
        Outcome outcome = convertCaptured(file, dir / "out.jpg");
        EXPECT_TRUE(outcome.result == 243 || outcome.result == 1);
        // At most a warning before compression, one after, and an error.
        EXPECT_LE(outcome.messages.size(), 3u);
        if (outcome.result != 243 || !outcome.messages.empty()) continue;
        std::optional<RgbImage> expected = decodeGif(file);
        if (!expected) continue;
        EXPECT_TRUE(readFile(dir / "out.jpg") == referenceJpeg(*expected));
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

} // namespace
