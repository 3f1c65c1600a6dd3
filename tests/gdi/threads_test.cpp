// Several threads drawing at once, each on its own context and surface, while
// they all make and delete objects in the one handle table: every thread's
// pictures still match the references.
#include "platform/gdi/gdi.h"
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

// Threads that share objects race selection against deletion: a bitmap sits
// in one context at a time, a selected pen is never deleted, and once its
// deletion succeeds no context can select it.
TEST(Threads, SharedObjectsKeepTheirRules)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    HBITMAP shared = CreateSurfaceBitmap(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, 0x000000FF);
    ASSERT_NE(shared, 0u);
    ASSERT_NE(pen, 0u);
    std::atomic<int> bitmapHolders{0}, penHolders{0}, faults{0};
    std::atomic<bool> penDeleted{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            HDC dc = CreateCompatibleDC(0);
            HBITMAP own = CreateSurfaceBitmap(2, 2);
            for (int i = 0; i < kRounds; ++i) {
                if (SelectObject(dc, shared)) {
                    if (bitmapHolders.fetch_add(1) != 0) ++faults; // in two contexts at once
                    bitmapHolders.fetch_sub(1);
                    if (!SelectObject(dc, own)) ++faults;
                }
                const bool deletedBefore = penDeleted.load();
                if (SelectObject(dc, pen)) {
                    if (deletedBefore) ++faults; // selected after its deletion
                    penHolders.fetch_add(1);
                    penHolders.fetch_sub(1);
                    if (!SelectObject(dc, GetStockObject(BLACK_PEN))) ++faults;
                }
                // Short-lived objects keep the slots turning over meanwhile.
                HBRUSH brush = CreateSolidBrush(0x00123456);
                if (!brush || !DeleteObject(brush)) ++faults;
            }
            if (!DeleteDC(dc) || !DeleteObject(own)) ++faults;
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds * 4 && !penDeleted; ++i) {
            if (i < kRounds) continue; // let the others select it for a while first
            if (DeleteObject(pen)) {
                penDeleted = true;
                if (penHolders.load() != 0) ++faults; // deleted while selected
            } else if (GetLastError() != ERROR_BUSY) {
                ++faults;
            }
            std::this_thread::yield();
        }
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_TRUE(DeleteObject(shared));
    if (!penDeleted) {
        EXPECT_TRUE(DeleteObject(pen));
    }
    EXPECT_FALSE(DeleteObject(pen)); // stale now
}
