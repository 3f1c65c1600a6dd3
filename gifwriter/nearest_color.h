// Exact nearest palette entry (squared RGB distance) for any colour, fast:
// colour space is split into cells, and each cell, the first time a colour
// falls in it, gets the short list of entries that can be nearest to some
// colour inside it. An entry can only be nearest within a box if its
// distance to the box is no more than the smallest distance at which one
// entry covers the whole box. Lists are made in two steps: coarse blocks
// from the whole palette, then the fine cells inside a block from the
// block's list, which holds every entry any of its cells can need.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

class NearestColor {
public:
    explicit NearestColor(const std::vector<Rgb>& palette);

    uint8_t nearest(int r, int g, int b); // each 0..255

private:
    struct Lists {
        std::vector<int32_t> start; // into entries, -1 until made
        std::vector<uint16_t> count;
        std::vector<uint8_t> entries;
    };
    const uint8_t* listFor(Lists& lists, int bits, int r, int g, int b, const uint8_t* from, size_t fromCount);

    std::vector<Rgb> palette_;
    std::vector<uint8_t> all_;
    Lists blocks_, cells_;
};

} // namespace gifwriter
