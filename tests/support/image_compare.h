// The one comparison of rendered images against reference PNGs. Exact by
// default; on a mismatch it says how many pixels differ, by how much at most
// and where the first one is, and leaves <name>.actual.png and
// <name>.diff.png in the build tree (tests/output/) for a look.
#pragma once

#include "tests/support/png_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A box of pixels left out of a comparison: x0 <= x < x1, y0 <= y < y1.
struct IgnoreBox {
    int x0, y0, x1, y1;
};

// Compares actual with expected pixel by pixel; tolerance is the largest
// channel difference still taken as equal (0: exact).
::testing::AssertionResult imagesMatch(const RgbImage& actual, const RgbImage& expected, const std::string& name,
                                       int tolerance = 0, const std::vector<IgnoreBox>& ignore = {});

// The same against a reference file, which must exist.
void expectImageMatches(const RgbImage& actual, const std::filesystem::path& referencePng, const std::string& name,
                        int tolerance = 0, const std::vector<IgnoreBox>& ignore = {});

// Where the comparison leaves its images.
std::filesystem::path imageOutputDir();

} // namespace testing_support
