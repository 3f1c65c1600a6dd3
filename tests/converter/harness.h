// Running conversions in tests: the error stream captured as lines, open
// descriptors checked, and the reference JPEG that libjpeg's defaults make
// of a picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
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

// A file the converter refuses, and the one line it writes for it.
struct RefusedFile {
    const char* name;
    Bytes bytes;
    const char* message;
};
void PrintTo(const RefusedFile& c, std::ostream* os);

// Converts the case's file, written as dir/"in", to dir/"out.jpg": result 1
// and the case's message alone on the error stream.
void expectRefused(const RefusedFile& c, const std::filesystem::path& dir);

// Test names from the cases' own names; "-", which a test name cannot
// hold, becomes "m".
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = 'm';
        return name;
    }
};

} // namespace converter_test
