// The reference implementation's text measurements (tests/golden/text/
// metrics.tsv), parsed for the font engine tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace text_test {

struct ReferenceLine {
    std::string caseName;
    std::string op;     // textextent or textout
    std::string font;   // as asked for, code page bytes
    int32_t height = 0; // as passed to CreateFontA
    bool italic = false, underline = false, strikeOut = false;
    std::string text;
    int32_t cx = 0, cy = 0;
    int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
    std::string face;   // as the reference reported it
    // textout only: the reference point and the box of changed pixels
    // (inclusive; x1 < x0 when nothing changed).
    int32_t tx = 0, ty = 0, x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// gtest names the line instead of dumping its bytes.
inline void PrintTo(const ReferenceLine& line, std::ostream* out) { *out << line.caseName; }

// Every line with measurements (the overflow lines, which make no font, are
// left out). Empty when the file cannot be read.
std::vector<ReferenceLine> readReferenceMetrics();

} // namespace text_test
