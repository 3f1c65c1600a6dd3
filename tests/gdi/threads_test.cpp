// Several threads drawing at once, each on its own context and surface, while
// they all make and delete objects in the one handle table: every thread's
// pictures still match the references.
#include "tests/gdi/gdi_replayer.h"
#include "tests/support/image_compare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST(Threads, OwnContextsDrawIndependently)
{
    std::vector<GdiCase> all, cases;
    std::string error;
    ASSERT_TRUE(parseGdiCases(gdiGoldenDir() / "cases.txt", all, error)) << error;
    for (const GdiCase& c : all)
        if (c.hasImage && !c.hasText() && std::filesystem::exists(gdiGoldenDir() / "png" / (c.name + ".png")))
            cases.push_back(c);
    std::vector<RgbImage> references(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(readPng((gdiGoldenDir() / "png" / (cases[i].name + ".png")).string(), references[i]));

    constexpr int kThreads = 8;
    std::atomic<int> mismatches{0}, replays{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            GdiReplayer replayer;
            // Each thread runs the whole set from its own starting point, so
            // different shapes and fills overlap in time.
            for (size_t k = 0; k < cases.size(); ++k) {
                const size_t i = (k + size_t(t) * cases.size() / kThreads) % cases.size();
                replayCase(cases[i], replayer);
                if (!imagesMatch(replayer.image(), references[i], cases[i].name)) ++mismatches;
                ++replays;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(replays.load(), kThreads * int(cases.size()));
    EXPECT_EQ(mismatches.load(), 0);
}
