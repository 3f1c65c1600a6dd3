// Running conversions in tests: the error stream captured as lines, open
// descriptors checked, and the reference JPEG that libjpeg's defaults make
// of a picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/converter/fixtures.h"

namespace converter_test {

struct Outcome {
    int32_t result = 0;
    std::vector<std::string> messages; // the error stream, one line each
};

// convertJPEG with fd 2 redirected to a file for the call. Fails the test if
// the call leaves a descriptor open.
Outcome convertCaptured(const std::string& input, const std::string& output);
Outcome convertCaptured(const char* input, const char* output);

// What libjpeg writes for these RGB pixels with its defaults; density unit 0
// means the default 1:1.
Bytes referenceJpeg(const RgbImage& image, int densityUnit = 0, int xDensity = 1, int yDensity = 1);

// A fresh directory under the build tree for one test.
std::filesystem::path scratchDir();

int openDescriptorCount();

} // namespace converter_test
