// The canvas life cycle: Empty, Loaded, Detached (after kanvCopyBMP) and
// Cleared, what each method does in each, and failed loads.
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/component/kanvo_fixture.h"

using namespace kanvo_test;

namespace {

constexpr uint32_t kTeal = 0x336699;  // pixel 0x00RRGGBB
constexpr uint32_t kSand = 0xD2B48C;
constexpr int32_t kRed = 0x0000FF;    // colour references 0x00BBGGRR
constexpr int32_t kBlue = 0xFF0000;

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        big = dir.file("big.bmp");
        small = dir.file("small.bmp");
        writeBmpFile(big, filledImage(160, 120, kTeal));
        writeBmpFile(small, filledImage(50, 40, kSand));
    }

    // Whether a filled rectangle drawn now changes the surface.
    static bool drawingLands(Kanvo& k)
    {
        Image before = k.surface();
        EXPECT_EQ(k.rect(2, 2, 12, 12, kRed, kBlue, 0), S_OK);
        Image after = k.surface();
        return !before.pixels.empty() && before.pixels != after.pixels;
    }

    TempDir dir;
    std::string big, small;
};

} // namespace

TEST_F(CanvasTest, NewObjectDefaults)
{
    Kanvo k;
    int16_t version = 0;
    EXPECT_EQ(k.object.kanvVersion(&version), S_OK);
    EXPECT_EQ(version, 110);
    EXPECT_EQ(k.scratchPath(), u"C:\\");
    Bstr path(std::string("/srv/any thing/"));
    EXPECT_EQ(k.object.put_scratchPath(*path.address()), S_OK);
    EXPECT_EQ(k.scratchPath(), u"/srv/any thing/");
}

TEST_F(CanvasTest, EmptyObjectDoesNothingAndSucceeds)
{
    Kanvo k;
    EXPECT_EQ(k.rect(0, 0, 10, 10, kRed, kBlue, 0), S_OK);
    EXPECT_EQ(k.flood(1, 1, kRed, 0), S_OK);
    EXPECT_EQ(k.textWidth("Arial", 12, "Hello"), 0);
    EXPECT_EQ(k.textHeight("Arial", 12, "Hello"), 0);
    EXPECT_EQ(k.copyBmp(), S_OK);
    EXPECT_TRUE(k.surface().pixels.empty());
    EXPECT_EQ(k.clear(), S_OK);
    EXPECT_EQ(k.clear(), S_OK);
}

TEST_F(CanvasTest, FailedLoadKeepsTheEarlierImage)
{
    std::ofstream(dir.file("junk.bmp")) << "BM this is not a bitmap";
    Kanvo k;
    EXPECT_EQ(k.load(dir.file("missing.gif")), KANVO_E_FILENOTFOUND);
    EXPECT_EQ(errorDescription(), u"File not found");
    ASSERT_EQ(k.load(big), S_OK);
    EXPECT_EQ(k.load(dir.file("junk.bmp")), KANVO_E_INVALIDPICTURE);
    EXPECT_EQ(errorDescription(), u"Invalid picture");
    EXPECT_EQ(k.load(dir.file("missing.gif")), KANVO_E_FILENOTFOUND);
    EXPECT_EQ(k.surface().width, 160);
    EXPECT_TRUE(drawingLands(k));
}

TEST_F(CanvasTest, NameWithNulIsNotCutShort)
{
    Kanvo k;
    std::u16string name(big.begin(), big.end());
    name += u'\0';
    name += u"x";
    Bstr bstr(name);
    EXPECT_EQ(k.object.kanvLoadImage(bstr.address()), KANVO_E_FILENOTFOUND);
}

TEST_F(CanvasTest, SecondLoadReplacesTheFirst)
{
    Kanvo k;
    ASSERT_EQ(k.load(big), S_OK);
    ASSERT_EQ(k.rect(0, 0, 30, 30, kRed, kBlue, 0), S_OK);
    ASSERT_EQ(k.load(small), S_OK);
    Image surface = k.surface();
    ASSERT_EQ(surface.width, 50);
    EXPECT_EQ(surface.at(5, 5), kSand) << "the new image comes fresh from its file";
    EXPECT_TRUE(drawingLands(k));
    EXPECT_EQ(k.surface().at(5, 5), 0x0000FF) << "blue fill on the second image";
}

TEST_F(CanvasTest, ClearStopsDrawingUntilTheNextLoad)
{
    Kanvo k;
    ASSERT_EQ(k.load(big), S_OK);
    ASSERT_TRUE(drawingLands(k));
    Image drawn = k.surface();
    EXPECT_EQ(k.clear(), S_OK);
    EXPECT_EQ(k.surface().pixels, drawn.pixels) << "the picture lives on, its bitmap not deleted";
    EXPECT_FALSE(drawingLands(k));
    EXPECT_EQ(k.textWidth("Arial", 12, "Hello"), 0);
    EXPECT_EQ(k.clear(), S_OK);
    ASSERT_EQ(k.load(small), S_OK);
    EXPECT_TRUE(drawingLands(k));
}

TEST_F(CanvasTest, CopyBmpWhitensTheSquareThenDetaches)
{
    for (bool drawFirst : {false, true}) {
        Kanvo k;
        ASSERT_EQ(k.load(big), S_OK);
        if (drawFirst) {
            ASSERT_TRUE(drawingLands(k)) << "a surface selected before must still be whitened";
        }
        ASSERT_EQ(k.copyBmp(), S_OK);
        Image surface = k.surface();
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                uint32_t expected = x < 100 && y < 100 ? 0xFFFFFF : kTeal;
                ASSERT_EQ(surface.at(x, y), expected) << x << "," << y;
            }
        }
        EXPECT_FALSE(drawingLands(k)) << "detached: drawing changes nothing";
        EXPECT_EQ(k.textWidth("Arial", 12, "Hello"), 0);
        EXPECT_EQ(k.copyBmp(), S_OK) << "again from Detached";
    }
}

TEST_F(CanvasTest, CopyBmpOnASmallImageWhitensAll)
{
    Kanvo k;
    ASSERT_EQ(k.load(small), S_OK);
    ASSERT_EQ(k.copyBmp(), S_OK);
    Image surface = k.surface();
    EXPECT_EQ(surface.pixels, filledImage(50, 40, 0xFFFFFF).pixels);
    ASSERT_EQ(k.load(small), S_OK);
    EXPECT_TRUE(drawingLands(k)) << "a load after Detached draws again";
}

TEST_F(CanvasTest, CopyBmpAfterClearDoesNothing)
{
    Kanvo k;
    ASSERT_EQ(k.load(small), S_OK);
    ASSERT_EQ(k.clear(), S_OK);
    ASSERT_EQ(k.copyBmp(), S_OK);
    EXPECT_EQ(k.surface().at(0, 0), kSand);
}

TEST_F(CanvasTest, NullArgumentAddressesAreRefused)
{
    Kanvo k;
    ASSERT_EQ(k.load(big), S_OK);
    int16_t v = 1;
    int32_t c = 0;
    EXPECT_EQ(k.object.kanvDrawLine(&v, &v, nullptr, &v, &v, &c), E_POINTER);
    EXPECT_EQ(k.object.kanvLoadImage(nullptr), E_POINTER);
    EXPECT_EQ(k.object.kanvSaveImage(nullptr), E_POINTER);
    EXPECT_EQ(k.object.kanvVersion(nullptr), E_POINTER);
}

TEST_F(CanvasTest, ManyObjectsDrawOnThreads)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, -1);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            int bad = 0;
            for (int round = 0; round < 20; ++round) {
                Kanvo k;
                if (k.load(t % 2 ? big : small) != S_OK) {
                    ++bad;
                    continue;
                }
                int32_t color = 0x010101 * (t * 20 + 10);
                k.rect(0, 0, 30, 30, color, color, 0);
                k.ellipse(5, 5, 25, 25, kRed, kBlue, 0);
                k.flood(1, 35, color, colorRef(t % 2 ? kTeal : kSand));
                Image s = k.surface();
                if (s.at(2, 2) != pixelOf(color) || s.at(15, 15) != 0x0000FF || s.at(1, 35) != pixelOf(color)) ++bad;
            }
            wrong[t] = bad;
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// One object called from many threads at once, against its registration:
// the calls queue up behind the object's lock, so each one finds the object
// whole (no picture or context freed under it), and the object draws as
// usual afterwards.
TEST_F(CanvasTest, OneObjectCalledFromManyThreadsStaysSound)
{
    constexpr int kThreads = 64;
    Kanvo k;
    const std::string saved = dir.file("shared.jpg");
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                HRESULT hr = S_OK;
                switch ((t + round) % 10) {
                case 0: hr = k.load(t % 2 ? big : small); break;
                case 1: hr = k.rect(0, 0, 30, 30, kRed, kBlue, 0); break;
                case 2: hr = k.flood(1, 35, kRed, colorRef(kTeal)); break;
                case 3: hr = k.clear(); break;
                case 4: hr = k.copyBmp(); break;
                case 5: k.textWidth("DejaVu Sans", 12, "Kanvo", &hr); break;
                case 6: hr = k.save(saved); break;
                case 7: k.scratchPath(); break;
                case 8: hr = k.newImage(40, 40, kRed); break;
                case 9:
                    hr = k.fontWeight(700);
                    if (hr == S_OK) hr = k.textBackColor(kBlue);
                    if (hr == S_OK && k.width() < 0) hr = E_FAIL;
                    break;
                }
                if (hr != S_OK) ++failed;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);
    ASSERT_EQ(k.load(small), S_OK);
    EXPECT_TRUE(drawingLands(k));
}
