#include "gifwriter/nearest_color.h"

#include <algorithm>
#include <climits>

namespace gifwriter {
namespace {

constexpr int kCellBits = 5;
constexpr int kCellShift = 8 - kCellBits;
constexpr int kCellSide = 1 << kCellBits;
constexpr int kCellWidth = 1 << kCellShift;

int cellOf(int r, int g, int b) { return ((r >> kCellShift) * kCellSide + (g >> kCellShift)) * kCellSide + (b >> kCellShift); }

// Squared distance along one axis from v to the span [low, low + kCellWidth - 1]:
// the nearest point and the farthest.
int nearAxis(int v, int low)
{
    int high = low + kCellWidth - 1;
    int d = v < low ? low - v : v > high ? v - high : 0;
    return d * d;
}
int farAxis(int v, int low)
{
    int high = low + kCellWidth - 1;
    int d = std::max(v - low, high - v);
    return d * d;
}

} // namespace

NearestColor::NearestColor(const std::vector<Rgb>& palette)
    : palette_(palette), cellStart_(size_t(kCellSide) * kCellSide * kCellSide, -1),
      cellCount_(size_t(kCellSide) * kCellSide * kCellSide, 0)
{
}

void NearestColor::fillCell(int cell)
{
    const int r0 = (cell / (kCellSide * kCellSide)) << kCellShift;
    const int g0 = (cell / kCellSide % kCellSide) << kCellShift;
    const int b0 = (cell % kCellSide) << kCellShift;
    int covering = INT_MAX;
    int nearDistance[kMaxColors];
    for (size_t i = 0; i < palette_.size(); ++i) {
        const Rgb& c = palette_[i];
        nearDistance[i] = nearAxis(c.r, r0) + nearAxis(c.g, g0) + nearAxis(c.b, b0);
        covering = std::min(covering, farAxis(c.r, r0) + farAxis(c.g, g0) + farAxis(c.b, b0));
    }
    cellStart_[size_t(cell)] = int32_t(candidates_.size());
    for (size_t i = 0; i < palette_.size(); ++i)
        if (nearDistance[i] <= covering) candidates_.push_back(uint8_t(i));
    cellCount_[size_t(cell)] = uint16_t(candidates_.size() - size_t(cellStart_[size_t(cell)]));
}

uint8_t NearestColor::nearest(int r, int g, int b)
{
    const int cell = cellOf(r, g, b);
    if (cellStart_[size_t(cell)] < 0) fillCell(cell);
    const uint8_t* candidate = candidates_.data() + cellStart_[size_t(cell)];
    const uint8_t* end = candidate + cellCount_[size_t(cell)];
    uint8_t best = *candidate;
    int bestDistance = INT_MAX;
    for (; candidate != end; ++candidate) {
        const Rgb& c = palette_[*candidate];
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = *candidate;
        }
    }
    return best;
}

} // namespace gifwriter
