// The two grids of the nearest-colour lookup: 16-level blocks listed from
// the whole palette, 8-level cells listed from their block's list. Lists are
// made on first use, so a picture pays only for the colours it has.
#include "gifwriter/nearest_color.h"

#include <algorithm>
#include <climits>

namespace gifwriter {
namespace {

constexpr int kBlockBits = 4; // 16 levels wide
constexpr int kCellBits = 5;  // 8 levels wide

size_t boxIndex(int bits, int r, int g, int b)
{
    const int shift = 8 - bits;
    return (size_t(r >> shift) << (2 * bits)) | (size_t(g >> shift) << bits) | size_t(b >> shift);
}

// Squared distances along one axis from v to the span [low, high]: to its
// nearest point and to its farthest. Written without branches: which side
// of the span an entry lies on is a coin toss.
int nearAxis(int v, int low, int high)
{
    int d = std::max(low - v, 0) + std::max(v - high, 0);
    return d * d;
}
int farAxis(int v, int low, int high)
{
    int d = std::max(v - low, high - v);
    return d * d;
}

void makeLists(std::vector<int32_t>& start, std::vector<uint16_t>& count, int bits)
{
    start.assign(size_t(1) << (3 * bits), -1);
    count.assign(size_t(1) << (3 * bits), 0);
}

} // namespace

NearestColor::NearestColor(const std::vector<Rgb>& palette) : palette_(palette)
{
    for (size_t i = 0; i < palette_.size(); ++i) all_.push_back(uint8_t(i));
    makeLists(blocks_.start, blocks_.count, kBlockBits);
    makeLists(cells_.start, cells_.count, kCellBits);
}

// The list of the box of the given grid that holds (r, g, b), made from the
// candidates in from on first use.
const uint8_t* NearestColor::listFor(Lists& lists, int bits, int r, int g, int b, const uint8_t* from,
                                     size_t fromCount)
{
    const size_t box = boxIndex(bits, r, g, b);
    if (lists.start[box] < 0) {
        const int shift = 8 - bits, width = (1 << shift) - 1;
        const int r0 = r >> shift << shift, g0 = g >> shift << shift, b0 = b >> shift << shift;
        int nearDistance[kMaxColors];
        int covering = INT_MAX;
        for (size_t i = 0; i < fromCount; ++i) {
            const Rgb& c = palette_[from[i]];
            nearDistance[i] = nearAxis(c.r, r0, r0 + width) + nearAxis(c.g, g0, g0 + width) + nearAxis(c.b, b0, b0 + width);
            covering = std::min(covering, farAxis(c.r, r0, r0 + width) + farAxis(c.g, g0, g0 + width) + farAxis(c.b, b0, b0 + width));
        }
        const size_t first = lists.entries.size();
        lists.entries.resize(first + fromCount);
        uint8_t* out = lists.entries.data() + first;
        size_t kept = 0;
        for (size_t i = 0; i < fromCount; ++i) {
            out[kept] = from[i];
            kept += nearDistance[i] <= covering;
        }
        lists.entries.resize(first + kept);
        lists.start[box] = int32_t(first);
        lists.count[box] = uint16_t(kept);
    }
    return lists.entries.data() + lists.start[box];
}

uint8_t NearestColor::nearest(int r, int g, int b)
{
    const size_t cell = boxIndex(kCellBits, r, g, b);
    if (cells_.start[cell] < 0) {
        const uint8_t* block = listFor(blocks_, kBlockBits, r, g, b, all_.data(), all_.size());
        // Copied out: making the cell's list may move the block lists' storage.
        uint8_t blockList[kMaxColors];
        const size_t blockCount = blocks_.count[boxIndex(kBlockBits, r, g, b)];
        std::copy(block, block + blockCount, blockList);
        listFor(cells_, kCellBits, r, g, b, blockList, blockCount);
    }
    const uint8_t* candidate = cells_.entries.data() + cells_.start[cell];
    const uint8_t* end = candidate + cells_.count[cell];
    // Distance and index in one word (a distance needs 18 bits): the least
    // word is the nearest entry, lowest index first, found without branches.
    uint32_t best = UINT32_MAX;
    for (; candidate != end; ++candidate) {
        const Rgb& c = palette_[*candidate];
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        best = std::min(best, d << 8 | *candidate);
    }
    return uint8_t(best);
}

} // namespace gifwriter
