// The scratch buffers' memory policy: a buffer within the bound keeps its
// capacity for the next call; one grown past it is given back as the call
// ends, and a curve given back is walked afresh by its next user.
#include <gtest/gtest.h>

#include "platform/gdi/scratch.h"

using namespace gdi;

TEST(ScratchBuffers, KeptWithinTheBoundAndGivenBackPastIt)
{
    std::vector<int64_t> small, large;
    {
        ScratchScope scope(small, large);
        small.resize(kScratchKeepBytes / sizeof(int64_t));
        large.resize(kScratchKeepBytes / sizeof(int64_t) + 1);
    }
    EXPECT_GE(small.capacity() * sizeof(int64_t), kScratchKeepBytes);
    EXPECT_EQ(large.capacity(), 0u);

    QuarterCurve curve;
    curve.width = curve.height = 9;
    curve.points.resize(kScratchKeepBytes / sizeof(Point64) + 1);
    trimScratch(curve);
    EXPECT_EQ(curve.width, 0);
    EXPECT_EQ(curve.points.capacity(), 0u);
}
