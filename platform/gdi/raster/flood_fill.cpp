// Scanline flood fill. Each stack entry is a stretch of a row to search,
// found from a run filled on the row before it (in the entry's direction);
// a run found there continues forward, and only the parts of it that stick
// out past the parent run need a look back. So a pixel is read about once
// and written once.
#include "platform/gdi/raster/flood_fill.h"

#include "platform/gdi/raster/fill_pixels.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gdi {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;

struct Pending {
    int64_t y, x0, x1; // search x0..x1 (inclusive) of row y
    int64_t parent0, parent1; // the run on row y - dir that found it
    int dir;
};

// The first x >= from (up to end) whose pixel is not target, or end.
int64_t sameColourRunEnd(const uint32_t* row, int64_t from, int64_t end, uint32_t target)
{
    int64_t x = from;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(int(kRgbMask)), want = _mm_set1_epi32(int(target));
    for (; x + 4 <= end; x += 4) {
        __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), mask);
        int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(p, want)));
        if (equal != 0xF) return x + __builtin_ctz(~unsigned(equal));
    }
#endif
    while (x < end && (row[x] & kRgbMask) == target) ++x;
    return x;
}

// The pixels of one region: those equal to a colour, painted over as they
// are found (painting takes them out of the region).
struct SameColour {
    const Surface& s;
    uint32_t target, fill;
    bool member(const uint32_t* row, int64_t x, int64_t) const { return (row[x] & kRgbMask) == target; }
    int64_t runEnd(const uint32_t* row, int64_t from, int64_t, int64_t end) const
    {
        return sameColourRunEnd(row, from, end, target);
    }
    void paint(uint32_t* row, int64_t, int64_t l, int64_t r) const { fillPixels(row + l, size_t(r + 1 - l), fill); }
};

// The pixels not of the border colour, each taken once (a visited mask,
// since the fill colour may well belong to the region).
struct InsideBorder {
    const Surface& s;
    uint32_t border, fill;
    bool paints;
    std::vector<uint64_t> visited;
    bool seen(int64_t x, int64_t y) const
    {
        size_t bit = size_t(y) * size_t(s.width) + size_t(x);
        return visited[bit / 64] >> (bit % 64) & 1;
    }
    bool member(const uint32_t* row, int64_t x, int64_t y) const
    {
        return (row[x] & kRgbMask) != border && !seen(x, y);
    }
    int64_t runEnd(const uint32_t* row, int64_t from, int64_t y, int64_t end) const
    {
        while (from < end && member(row, from, y)) ++from;
        return from;
    }
    void paint(uint32_t* row, int64_t y, int64_t l, int64_t r)
    {
        for (int64_t x = l; x <= r; ++x) {
            size_t bit = size_t(y) * size_t(s.width) + size_t(x);
            visited[bit / 64] |= uint64_t(1) << (bit % 64);
        }
        if (paints) fillPixels(row + l, size_t(r + 1 - l), fill);
    }
};

template <class Region>
void fillRegion(const Surface& s, int64_t seedX, int64_t seedY, Region& region)
{
    thread_local std::vector<Pending> stack;
    stack.clear();
    const int64_t width = s.width, height = s.height;

    auto fillRun = [&](int64_t y, int64_t l, int64_t r, int64_t parent0, int64_t parent1, int dir) {
        region.paint(s.row(y), y, l, r);
        if (y + dir >= 0 && y + dir < height) stack.push_back({y + dir, l, r, l, r, dir});
        const int64_t back = y - dir;
        if (back < 0 || back >= height) return;
        if (l < parent0) stack.push_back({back, l, parent0 - 1, l, r, -dir});
        if (r > parent1) stack.push_back({back, parent1 + 1, r, l, r, -dir});
    };

    {
        const uint32_t* row = s.row(seedY);
        int64_t l = seedX;
        while (l > 0 && region.member(row, l - 1, seedY)) --l;
        int64_t r = region.runEnd(row, seedX, seedY, width) - 1;
        // The seed run has no parent: look both ways over its whole length.
        fillRun(seedY, l, r, l, r, 1);
        if (seedY - 1 >= 0) stack.push_back({seedY - 1, l, r, l, r, -1});
    }
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const uint32_t* row = s.row(p.y);
        int64_t x = p.x0;
        while (x <= p.x1) {
            if (!region.member(row, x, p.y)) {
                ++x;
                continue;
            }
            int64_t l = x;
            if (x == p.x0)
                while (l > 0 && region.member(row, l - 1, p.y)) --l;
            const int64_t r = region.runEnd(row, x, p.y, width) - 1;
            fillRun(p.y, l, r, p.parent0, p.parent1, p.dir);
            x = r + 2;
        }
    }
}

} // namespace

bool floodFill(const Surface& s, int64_t seedX, int64_t seedY, uint32_t target, uint32_t fill)
{
    target &= kRgbMask;
    if (seedX < 0 || seedY < 0 || seedX >= s.width || seedY >= s.height) return false;
    if ((s.row(seedY)[seedX] & kRgbMask) != target) return false;
    if ((fill & kRgbMask) == target) return true; // the region is already that colour
    SameColour region{s, target, fill};
    fillRegion(s, seedX, seedY, region);
    return true;
}

bool floodFillBorder(const Surface& s, int64_t seedX, int64_t seedY, uint32_t border, uint32_t fill, bool paints)
{
    border &= kRgbMask;
    if (seedX < 0 || seedY < 0 || seedX >= s.width || seedY >= s.height) return false;
    if ((s.row(seedY)[seedX] & kRgbMask) == border) return false;
    InsideBorder region{s, border, fill, paints, {}};
    region.visited.assign((size_t(s.width) * size_t(s.height) + 63) / 64, 0);
    fillRegion(s, seedX, seedY, region);
    return true;
}

} // namespace gdi
