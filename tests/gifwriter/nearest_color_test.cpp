// The cell lists of the nearest-colour lookup must never lose the nearest
// entry: checked against a full search, for palettes of several sizes and
// for colours at cell corners, where the lists are tightest.
#include "gifwriter/nearest_color.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace gifwriter {
namespace {

int distance(const Rgb& c, int r, int g, int b) { return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b); }

TEST(NearestColor, FindsTheNearestEntryLikeAFullSearch)
{
    std::mt19937 random(7);
    for (int size : {1, 2, 17, 256}) {
        SCOPED_TRACE(size);
        std::vector<Rgb> palette;
        for (int i = 0; i < size; ++i) palette.push_back(Rgb{uint8_t(random()), uint8_t(random()), uint8_t(random())});
        NearestColor lookup(palette);
        for (int n = 0; n < 40000; ++n) {
            int r = int(random() & 255), g = int(random() & 255), b = int(random() & 255);
            if (n % 2) { // a cell corner
                r = (r & ~7) | (n & 4 ? 7 : 0);
                g = (g & ~7) | (n & 8 ? 7 : 0);
            }
            int best = INT_MAX;
            for (const Rgb& c : palette) best = std::min(best, distance(c, r, g, b));
            uint8_t found = lookup.nearest(r, g, b);
            ASSERT_LT(found, palette.size());
            ASSERT_EQ(distance(palette[found], r, g, b), best) << r << "," << g << "," << b;
        }
    }
}

} // namespace
} // namespace gifwriter
