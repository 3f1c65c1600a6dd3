// Every graphics object the component makes is freed exactly once: after
// any path through the methods and the object's end, the platform's handle
// table holds what it held before.
#include <gtest/gtest.h>

#include "platform/gdi/handle_table.h"
#include "tests/component/kanvo_fixture.h"

using namespace kanvo_test;

namespace {

void everyMethod(Kanvo& k)
{
    k.line(0, 0, 30, 20, 3, 0xFF);
    k.rect(1, 1, 20, 20, 0xFF, 0xFF00, 0);
    k.rect(1, 1, 20, 20, 0xFF, 0xFF00, -1);
    k.ellipse(1, 1, 20, 20, 0xFF, 0xFF00, 0);
    k.rrect(1, 1, 20, 20, 5, 5, 0xFF, 0xFF00, 1);
    k.pie(1, 1, 30, 30, 30, 15, 15, 1, 0xFF, 0xFF00, 0);
    k.arc(1, 1, 30, 30, 30, 15, 15, 1, 0xFF, 0xFF00, 0);
    k.flood(35, 35, 0xFF, 0xFFFFFF);
    k.textMode(1);
    k.textColor(0xFF);
    k.drawText("Arial", 14, 2, 2, "Hello");
    k.textWidth("Arial", 14, "Hello");
    k.textHeight("Arial", 14, "Hello");
    k.drawText("Arial", -32768, 2, 2, "overflow");
}

} // namespace

TEST(Resources, NothingOutlivesItsUse)
{
    TempDir dir;
    std::string picture = dir.file("p.bmp");
    writeBmpFile(picture, filledImage(64, 48, 0xFFFFFF));
    {
        Kanvo warmUp; // stock objects and caches are made once
        ASSERT_EQ(warmUp.load(picture), S_OK);
        everyMethod(warmUp);
    }
    const size_t baseline = gdi::handleTable().liveCount();

    using Path = void (*)(Kanvo&, const std::string&);
    const Path paths[] = {
        [](Kanvo& k, const std::string& p) { k.load(p), everyMethod(k); },                       // ends Loaded
        [](Kanvo& k, const std::string& p) { k.load(p), everyMethod(k), k.clear(); },            // Cleared
        [](Kanvo& k, const std::string& p) { k.load(p), everyMethod(k), k.copyBmp(), everyMethod(k); }, // Detached
        [](Kanvo& k, const std::string& p) { k.load(p), everyMethod(k), k.load(p), everyMethod(k), k.load(p); },
        [](Kanvo& k, const std::string& p) { k.load(p), k.clear(), k.clear(), k.load(p), k.copyBmp(), k.copyBmp(); },
    };
    for (size_t i = 0; i < std::size(paths); ++i) {
        {
            Kanvo k;
            paths[i](k, picture);
            EXPECT_GT(gdi::handleTable().liveCount(), baseline) << "path " << i << " holds its picture";
        }
        EXPECT_EQ(gdi::handleTable().liveCount(), baseline) << "path " << i;
    }
}
