// Scanline flood fill. Each stack entry is a stretch of a row to search,
// found from a run filled on the row before it (in the entry's direction);
// a run found there continues forward, and only the parts of it that stick
// out past the parent run need a look back. So a pixel is read about once
// and written once, in the same pass.
#include "platform/gdi/raster/flood_fill.h"

#include "platform/gdi/raster/fill_pixels.h"
#include "platform/gdi/scratch.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace gdi {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;

struct Pending {
    int64_t y, x0, x1; // search x0..x1 (inclusive) of row y
    int64_t parent0, parent1; // the run on row y - dir that found it
    int dir;
};

// From x on, while pixels are target (in their low 24 bits): repaint them
// with fill. Returns the first x that is not target, or end. One pass: each
// pixel is compared and written while its cache line is at hand.
using ScanFill = int64_t (*)(uint32_t* row, int64_t x, int64_t end, uint32_t target, uint32_t fill);

int64_t scanFillScalar(uint32_t* row, int64_t x, int64_t end, uint32_t target, uint32_t fill)
{
    for (; x < end && (row[x] & kRgbMask) == target; ++x) row[x] = fill;
    return x;
}

#if defined(__x86_64__) || defined(__i386__)
int64_t scanFillSse2(uint32_t* row, int64_t x, int64_t end, uint32_t target, uint32_t fill)
{
    const __m128i mask = _mm_set1_epi32(int(kRgbMask)), want = _mm_set1_epi32(int(target));
    const __m128i paint = _mm_set1_epi32(int(fill));
    for (; x + 4 <= end; x += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i p = _mm_and_si128(_mm_loadu_si128(at), mask);
        const int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(p, want)));
        if (equal != 0xF) return scanFillScalar(row, x, x + 4, target, fill);
        _mm_storeu_si128(at, paint);
    }
    return scanFillScalar(row, x, end, target, fill);
}

__attribute__((target("avx2"))) int64_t scanFillAvx2(uint32_t* row, int64_t x, int64_t end, uint32_t target,
                                                     uint32_t fill)
{
    const __m256i mask = _mm256_set1_epi32(int(kRgbMask)), want = _mm256_set1_epi32(int(target));
    const __m256i paint = _mm256_set1_epi32(int(fill));
    // Sixteen pixels a step while both halves are all target.
    for (; x + 16 <= end; x += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        const __m256i p0 = _mm256_and_si256(_mm256_loadu_si256(at), mask);
        const __m256i p1 = _mm256_and_si256(_mm256_loadu_si256(at + 1), mask);
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi32(p0, want), _mm256_cmpeq_epi32(p1, want));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(both)) != 0xFF) break;
        _mm256_storeu_si256(at, paint);
        _mm256_storeu_si256(at + 1, paint);
    }
    for (; x + 8 <= end; x += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        const __m256i p = _mm256_and_si256(_mm256_loadu_si256(at), mask);
        const int equal = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(p, want)));
        if (equal != 0xFF) return scanFillScalar(row, x, x + 8, target, fill);
        _mm256_storeu_si256(at, paint);
    }
    return scanFillScalar(row, x, end, target, fill);
}

ScanFill chooseScanFill()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? scanFillAvx2 : scanFillSse2;
}
#else
ScanFill chooseScanFill() { return scanFillScalar; }
#endif

// The pixels of one region: those equal to a colour, painted over as they
// are found (painting takes them out of the region).
struct SameColour {
    const Surface& s;
    uint32_t target, fill;
    ScanFill scanFill;
    bool member(const uint32_t* row, int64_t x, int64_t) const { return (row[x] & kRgbMask) == target; }
    // Paints the members [l, x) found left of x and the run from x on;
    // returns the run's last x.
    int64_t takeRun(uint32_t* row, int64_t, int64_t l, int64_t x, int64_t end) const
    {
        fillPixels(row + l, size_t(x - l), fill);
        return scanFill(row, x, end, target, fill) - 1;
    }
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
    int64_t takeRun(uint32_t* row, int64_t y, int64_t l, int64_t x, int64_t end)
    {
        while (x < end && member(row, x, y)) ++x;
        paint(row, y, l, x - 1);
        return x - 1;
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
    ScratchScope scratch(stack);
    stack.clear();
    const int64_t width = s.width, height = s.height;

    // After a run [l, r] of row y is painted: its row onwards, and the parts
    // of the row behind it that stick out past its parent run.
    auto pushAround = [&](int64_t y, int64_t l, int64_t r, int64_t parent0, int64_t parent1, int dir) {
        if (y + dir >= 0 && y + dir < height) stack.push_back({y + dir, l, r, l, r, dir});
        const int64_t back = y - dir;
        if (back < 0 || back >= height) return;
        if (l < parent0) stack.push_back({back, l, parent0 - 1, l, r, -dir});
        if (r > parent1) stack.push_back({back, parent1 + 1, r, l, r, -dir});
    };

    {
        uint32_t* row = s.row(seedY);
        int64_t l = seedX;
        while (l > 0 && region.member(row, l - 1, seedY)) --l;
        const int64_t r = region.takeRun(row, seedY, l, seedX, width);
        // The seed run has no parent: look both ways over its whole length.
        pushAround(seedY, l, r, l, r, 1);
        if (seedY - 1 >= 0) stack.push_back({seedY - 1, l, r, l, r, -1});
    }
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        uint32_t* row = s.row(p.y);
        int64_t x = p.x0;
        while (x <= p.x1) {
            if (!region.member(row, x, p.y)) {
                ++x;
                continue;
            }
            int64_t l = x;
            if (x == p.x0)
                while (l > 0 && region.member(row, l - 1, p.y)) --l;
            const int64_t r = region.takeRun(row, p.y, l, x, width);
            pushAround(p.y, l, r, p.parent0, p.parent1, p.dir);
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
    static const ScanFill scanFill = chooseScanFill();
    SameColour region{s, target, fill, scanFill};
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
