// Moments are kept per grid cell with a zero plane at index 0 on each axis,
// so that after the running sums a box (r0, r1] x (g0, g1] x (b0, b1] is
// the usual eight-corner inclusion-exclusion.
#include "gifwriter/wu_quantizer.h"

#include <algorithm>
#include <cmath>

namespace gifwriter {
namespace {

constexpr int kBits = 5;
constexpr int kSide = (1 << kBits) + 1; // 33: cells 1..32 and the zero plane
constexpr int kShift = 8 - kBits;

size_t at(int r, int g, int b) { return (size_t(r) * kSide + size_t(g)) * kSide + size_t(b); }

struct Moments {
    int64_t weight = 0;
    int64_t r = 0, g = 0, b = 0;
    double squares = 0;

    Moments& operator+=(const Moments& o)
    {
        weight += o.weight;
        r += o.r;
        g += o.g;
        b += o.b;
        squares += o.squares;
        return *this;
    }
    Moments& operator-=(const Moments& o)
    {
        weight -= o.weight;
        r -= o.r;
        g -= o.g;
        b -= o.b;
        squares -= o.squares;
        return *this;
    }
    // Squared length of the colour sum over the weight: the part of the
    // squared error a box does not have to pay.
    double explained() const
    {
        if (weight == 0) return 0;
        return (double(r) * double(r) + double(g) * double(g) + double(b) * double(b)) / double(weight);
    }
};

struct Box {
    int r0, r1, g0, g1, b0, b1; // exclusive lower, inclusive upper corners
    int cells() const { return (r1 - r0) * (g1 - g0) * (b1 - b0); }
};

class Histogram {
public:
    Histogram(const RgbImage& image, const ColorSet& leaveOut) : cells_(size_t(kSide) * kSide * kSide)
    {
        const uint8_t* p = image.rgb.data();
        const size_t pixels = size_t(image.width) * size_t(image.height);
        const bool leaving = !leaveOut.empty();
        for (size_t i = 0; i < pixels; ++i, p += 3) {
            if (leaving && leaveOut.contains(p)) continue;
            Moments& m = cells_[at((p[0] >> kShift) + 1, (p[1] >> kShift) + 1, (p[2] >> kShift) + 1)];
            m.weight += 1;
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            m.squares += double(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        }
        accumulate();
    }

    Moments of(const Box& box) const
    {
        Moments m = cells_[at(box.r1, box.g1, box.b1)];
        m -= cells_[at(box.r1, box.g1, box.b0)];
        m -= cells_[at(box.r1, box.g0, box.b1)];
        m += cells_[at(box.r1, box.g0, box.b0)];
        m -= cells_[at(box.r0, box.g1, box.b1)];
        m += cells_[at(box.r0, box.g1, box.b0)];
        m += cells_[at(box.r0, box.g0, box.b1)];
        m -= cells_[at(box.r0, box.g0, box.b0)];
        return m;
    }

private:
    // Running sums along b, then g, then r turn cell moments into moments of
    // the box from the origin to each cell.
    void accumulate()
    {
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) cells_[at(r, g, b)] += cells_[at(r, g, b - 1)];
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) cells_[at(r, g, b)] += cells_[at(r, g - 1, b)];
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) cells_[at(r, g, b)] += cells_[at(r - 1, g, b)];
    }

    std::vector<Moments> cells_;
};

double variance(const Histogram& histogram, const Box& box)
{
    if (box.cells() <= 1) return 0; // one cell cannot be cut
    Moments m = histogram.of(box);
    return m.squares - m.explained();
}

int* lower(Box& box, int axis) { return axis == 0 ? &box.r0 : axis == 1 ? &box.g0 : &box.b0; }
int* upper(Box& box, int axis) { return axis == 0 ? &box.r1 : axis == 1 ? &box.g1 : &box.b1; }

// Cuts box in two where the halves explain the most; false when no plane
// leaves pixels on both sides.
bool cut(const Histogram& histogram, Box& box, Box& second)
{
    const Moments whole = histogram.of(box);
    double best = -1;
    int bestAxis = -1, bestPlane = 0;
    for (int axis = 0; axis < 3; ++axis) {
        Box half = box;
        for (int plane = *lower(box, axis) + 1; plane < *upper(box, axis); ++plane) {
            *upper(half, axis) = plane;
            Moments below = histogram.of(half);
            if (below.weight == 0 || below.weight == whole.weight) continue;
            Moments above = whole;
            above -= below;
            double score = below.explained() + above.explained();
            if (score > best) {
                best = score;
                bestAxis = axis;
                bestPlane = plane;
            }
        }
    }
    if (bestAxis < 0) return false;
    second = box;
    *upper(box, bestAxis) = bestPlane;
    *lower(second, bestAxis) = bestPlane;
    return true;
}

uint8_t meanOf(int64_t sum, int64_t weight) { return uint8_t(std::clamp<int64_t>((2 * sum + weight) / (2 * weight), 0, 255)); }

} // namespace

std::vector<Rgb> wuQuantize(const RgbImage& image, int maxColors, const ColorSet& leaveOut)
{
    maxColors = std::clamp(maxColors, 1, kMaxColors);
    const Histogram histogram(image, leaveOut);

    std::vector<Box> boxes;
    std::vector<double> variances;
    boxes.reserve(size_t(maxColors));
    boxes.push_back(Box{0, kSide - 1, 0, kSide - 1, 0, kSide - 1});
    variances.push_back(variance(histogram, boxes[0]));
    while (int(boxes.size()) < maxColors) {
        size_t worst = size_t(std::max_element(variances.begin(), variances.end()) - variances.begin());
        if (variances[worst] <= 0) break;
        Box second;
        if (!cut(histogram, boxes[worst], second)) {
            variances[worst] = 0;
            continue;
        }
        boxes.push_back(second);
        variances[worst] = variance(histogram, boxes[worst]);
        variances.push_back(variance(histogram, second));
    }

    std::vector<Rgb> palette;
    palette.reserve(boxes.size());
    for (const Box& box : boxes) {
        Moments m = histogram.of(box);
        if (m.weight == 0) continue;
        palette.push_back(Rgb{meanOf(m.r, m.weight), meanOf(m.g, m.weight), meanOf(m.b, m.weight)});
    }
    return palette;
}

} // namespace gifwriter
