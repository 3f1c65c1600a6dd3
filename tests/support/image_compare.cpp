// Pixel comparison with a report and the images that show the difference.
#include "tests/support/image_compare.h"

#include "tests/support/test_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testing_support {

std::filesystem::path imageOutputDir() { return binaryDir() / "tests" / "output"; }

namespace {

bool ignored(const std::vector<IgnoreBox>& ignore, int x, int y)
{
    for (const IgnoreBox& b : ignore)
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
    return false;
}

} // namespace

::testing::AssertionResult imagesMatch(const RgbImage& actual, const RgbImage& expected, const std::string& name,
                                       int tolerance, const std::vector<IgnoreBox>& ignore)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    size_t differing = 0;
    int largest = 0;
    int firstX = -1, firstY = -1;
    RgbImage diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgb.size(), 0)};
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            size_t at = (size_t(y) * actual.width + x) * 3;
            bool skip = ignored(ignore, x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(actual.rgb[at + c]) - expected.rgb[at + c]));
            // Diff image: matching pixels as a faint grey of the reference, differing ones red.
            uint8_t grey = uint8_t((expected.rgb[at] + expected.rgb[at + 1] + expected.rgb[at + 2]) / 12 + 170);
            if (skip) grey = 100;
            diff.rgb[at] = diff.rgb[at + 1] = diff.rgb[at + 2] = grey;
            if (skip || worst <= tolerance) continue;
            diff.rgb[at] = 255;
            diff.rgb[at + 1] = diff.rgb[at + 2] = 0;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
            largest = std::max(largest, worst);
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::filesystem::create_directories(imageOutputDir());
    std::filesystem::path actualPath = imageOutputDir() / (name + ".actual.png");
    std::filesystem::path diffPath = imageOutputDir() / (name + ".diff.png");
    writePng(actualPath.string(), actual);
    writePng(diffPath.string(), diff);
    char first[64];
    std::snprintf(first, sizeof first, "#%06X, expected #%06X", actual.pixel(firstX, firstY),
                  expected.pixel(firstX, firstY));
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, largest channel difference "
                                         << largest << ", first at (" << firstX << ", " << firstY << "): " << first
                                         << "; see " << actualPath.string() << " and " << diffPath.string();
}

void expectImageMatches(const RgbImage& actual, const std::filesystem::path& referencePng, const std::string& name,
                        int tolerance, const std::vector<IgnoreBox>& ignore)
{
    RgbImage expected;
    if (!readPng(referencePng.string(), expected)) {
        ADD_FAILURE() << name << ": cannot read reference " << referencePng.string();
        return;
    }
    EXPECT_TRUE(imagesMatch(actual, expected, name, tolerance, ignore));
}

} // namespace testing_support
