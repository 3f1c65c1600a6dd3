// Exact nearest palette entry (squared RGB distance) for any colour, fast:
// colour space is split into 32x32x32 cells and each cell, the first time a
// colour falls in it, gets the short list of entries that can be nearest to
// some colour inside it. An entry can only be nearest within the cell if its
// distance to the cell is no more than the smallest distance at which some
// entry covers the whole cell.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

class NearestColor {
public:
    explicit NearestColor(const std::vector<Rgb>& palette);

    uint8_t nearest(int r, int g, int b); // each 0..255

private:
    void fillCell(int cell);

    std::vector<Rgb> palette_;
    std::vector<int32_t> cellStart_; // into candidates_, -1 until filled
    std::vector<uint16_t> cellCount_;
    std::vector<uint8_t> candidates_;
};

} // namespace gifwriter
