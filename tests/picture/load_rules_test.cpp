// Rules every load follows whatever the format: files by their bytes, not
// their names; the two failures; the pixel limit and its setting; the
// allocator contract.
#include "tests/picture/fixtures.h"

#include "platform/picture/picture_memory.h"
#include "platform/picture/pixel_limit.h"
#include "tests/support/test_paths.h"

#include <png.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

using namespace picture_test;
using picture::LoadStatus;

namespace {

Bytes tinyPng()
{
    PngSpec spec{2, 1, PNG_COLOR_TYPE_RGB, 8};
    spec.rows = {{1, 2, 3, 4, 5, 6}};
    return makePng(spec);
}

TEST(LoadRules, FormatComesFromTheBytesNotTheName)
{
    Loaded png = loadAsFile("really_a_png.bmp", tinyPng());
    EXPECT_EQ(png.status, LoadStatus::ok);
    EXPECT_EQ(png.at(1, 0), 0x040506u);
    Loaded bmp = loadAsFile("really_a_bmp.gif", bmp24Of(1, 1, {0x123456}));
    EXPECT_EQ(bmp.status, LoadStatus::ok);
    EXPECT_EQ(bmp.at(0, 0), 0x123456u);
}

TEST(LoadRules, FilesThatCannotBeOpenedAreNotFound)
{
    EXPECT_EQ(loadFile("/nonexistent/picture.bmp").status, LoadStatus::fileNotFound);
    EXPECT_EQ(loadFile("").status, LoadStatus::fileNotFound);
    EXPECT_EQ(loadFile(::testing::TempDir()).status, LoadStatus::fileNotFound); // a directory
    EXPECT_EQ(picture::loadPictureFile(nullptr, [](int32_t, int32_t, int32_t*) { return nullptr; }),
              LoadStatus::fileNotFound);
}

TEST(LoadRules, FilesThatAreNoPictureAreInvalid)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty.bmp", {}},
        {"one_byte.bmp", {'B'}},
        {"text.png", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"tiff.jpg", {'I', 'I', 42, 0, 8, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Loaded loaded = loadAsFile(c.name, c.bytes);
        EXPECT_EQ(loaded.status, LoadStatus::invalidPicture) << c.name;
        EXPECT_EQ(loaded.allocations, 0) << c.name;
    }
    // A device is no picture file, however much it would let us read.
    EXPECT_EQ(loadFile("/dev/zero").status, LoadStatus::invalidPicture);
}

// A named pipe with no writer: opening it for reading the usual way waits
// for a writer, so a load would hang its request.
TEST(LoadRules, NamedPipeIsInvalidWithoutWaitingForAWriter)
{
    const std::string path = ::testing::TempDir() + "kanvo_picture_fifo";
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] { return loadFile(path).status; });
    const bool finished = load.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Let the waiting open go on, so that the test ends.
        int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    const LoadStatus status = load.get();
    ::unlink(path.c_str());
    EXPECT_TRUE(finished) << "the load waited for a writer";
    EXPECT_EQ(status, LoadStatus::invalidPicture);
}

TEST(PixelLimit, SettingTextGivesTheLimitOrTheDefault)
{
    const uint64_t kDefault = picture::kDefaultMaxPixels;
    const struct {
        const char* text;
        uint64_t limit;
    } cases[] = {
        {"250000", 250000}, {" 42 ", 42}, {"18446744073709551615", UINT64_MAX},
        {nullptr, kDefault}, {"", kDefault}, {"0", kDefault}, {"-5", kDefault}, {"+5", kDefault},
        {"12abc", kDefault}, {"1e6", kDefault}, {"18446744073709551616", kDefault}, {"  ", kDefault},
    };
    for (const auto& c : cases) EXPECT_EQ(picture::parsePixelLimit(c.text), c.limit) << (c.text ? c.text : "(unset)");
}

TEST(PixelLimit, SizeCheckBoundsEachSideAndTheProduct)
{
    EXPECT_TRUE(picture::sizeWithinLimit(10, 10, 100));
    EXPECT_FALSE(picture::sizeWithinLimit(10, 11, 100));
    EXPECT_FALSE(picture::sizeWithinLimit(0, 5, 100));
    EXPECT_FALSE(picture::sizeWithinLimit(5, -1, 100));
    EXPECT_FALSE(picture::sizeWithinLimit(picture::kMaxWidth + 1, 1, UINT64_MAX));
    EXPECT_TRUE(picture::sizeWithinLimit(picture::kMaxWidth, INT32_MAX, UINT64_MAX)); // no overflow in the product
    EXPECT_FALSE(picture::sizeWithinLimit(1, int64_t(INT32_MAX) + 1, UINT64_MAX));
}

// The setting is read once per process, so it is tried in a fresh one.
TEST(PixelLimitDeathTest, EnvironmentSettingRefusesLargerPicturesBeforeAllocating)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KANVO_MAX_PIXELS", "12", 1);
            Loaded fits = loadBytes(bmp24Of(4, 3, std::vector<uint32_t>(12, 0x010203)));
            Loaded over = loadBytes(bmp24Of(13, 1, std::vector<uint32_t>(13, 0x010203)));
            bool ok = picture::maxPixels() == 12 && fits.status == LoadStatus::ok &&
                      over.status == LoadStatus::invalidPicture && over.allocations == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Allocator, RefusalOrExceptionMakesTheLoadInvalid)
{
    Bytes file = bmp24Of(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(picture::loadPictureMemory(file.data(), file.size(), [](int32_t, int32_t, int32_t*) { return nullptr; }),
              LoadStatus::invalidPicture);
    EXPECT_EQ(picture::loadPictureMemory(file.data(), file.size(),
                                         [](int32_t, int32_t, int32_t*) -> uint32_t* { throw std::runtime_error("no"); }),
              LoadStatus::invalidPicture);
    uint32_t small[4];
    EXPECT_EQ(picture::loadPictureMemory(file.data(), file.size(),
                                         [&](int32_t, int32_t, int32_t* stride) {
                                             *stride = 4; // shorter than a row
                                             return small;
                                         }),
              LoadStatus::invalidPicture);
}

// Rows go at the stride the allocator gives, and nothing past each row's
// width is written.
TEST(Allocator, RowsFollowTheGivenStride)
{
    Bytes file = makePng([] {
        PngSpec spec{2, 2, PNG_COLOR_TYPE_RGB, 8};
        spec.rows = {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}};
        return spec;
    }());
    std::vector<uint32_t> buffer(2 * 5, 0xCAFE);
    LoadStatus status = picture::loadPictureMemory(file.data(), file.size(), [&](int32_t, int32_t, int32_t* stride) {
        *stride = 5 * 4;
        return buffer.data();
    });
    ASSERT_EQ(status, LoadStatus::ok);
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0x010101, 0x020202, 0xCAFE, 0xCAFE, 0xCAFE, 0x030303, 0x040404, 0xCAFE,
                                             0xCAFE, 0xCAFE}));
}

// Servers load on many threads at once: the decoders share no state, so
// every thread gets the pictures a lone load gives.
TEST(LoadRules, ConcurrentLoadsGiveTheSamePictures)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 64 * 48; ++i) pixels.push_back(i * 2654435761u & 0xFFFFFF);
    JpegSpec jpegSpec{64, 48, 3};
    for (uint32_t p : pixels) jpegSpec.samples.insert(jpegSpec.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    GifSpec gifSpec{64, 48, 0, 0, 64, 48, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
    gifSpec.tableBits = 2;
    for (uint32_t p : pixels) gifSpec.indexes.push_back(uint8_t(p & 3));
    const std::vector<Bytes> files = {bmp24Of(64, 48, pixels), makeJpeg(jpegSpec), makeGif(gifSpec), tinyPng()};
    std::vector<Loaded> alone;
    for (const Bytes& f : files) alone.push_back(loadBytes(f));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                size_t which = size_t(t + round) % files.size();
                Loaded loaded = loadBytes(files[which]);
                if (loaded.status != LoadStatus::ok || loaded.pixels != alone[which].pixels) ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Inputs that once broke a decoder (found by fuzzing) stay as files: each
// must load or be refused, and none may crash.
TEST(Regressions, OnceFailingInputsLoadOrAreInvalid)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::sourceDir() / "tests/picture/regressions")) {
        Loaded loaded = loadFile(entry.path().string());
        EXPECT_TRUE(loaded.status == LoadStatus::ok || loaded.status == LoadStatus::invalidPicture) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
