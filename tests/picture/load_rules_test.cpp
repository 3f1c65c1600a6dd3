// Rules every load follows whatever the format: files by their bytes, not
// their names; the two failures; the pixel limit and its setting; the
// allocator contract.
#include "tests/picture/fixtures.h"

#include "platform/picture/picture_memory.h"
#include "platform/picture/pixel_limit.h"
#include "tests/support/test_paths.h"

#include <png.h>
#include <zlib.h>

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

// Files that promise more pixels than they can hold, built byte by byte.
// A GIF whose screen is its one image, two colours, code size 2.
Bytes gifPromising(int width, int height, const Bytes& data)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, uint32_t(width)), put16(b, uint32_t(height));
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ','});
    put16(b, 0), put16(b, 0), put16(b, uint32_t(width)), put16(b, uint32_t(height));
    b.insert(b.end(), {0, 2, uint8_t(data.size())});
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, ';'});
    return b;
}

void putBe32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void pngChunk(Bytes& out, const char* type, const Bytes& data)
{
    putBe32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, uint32_t(crc32(crc32(0, nullptr, 0), out.data() + start, uInt(out.size() - start))));
}

// An 8-bit RGB PNG whose image data is the deflated rows given.
Bytes pngPromising(uint32_t width, uint32_t height, const Bytes& rows)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    putBe32(header, width), putBe32(header, height);
    header.insert(header.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
    pngChunk(b, "IHDR", header);
    uLongf packed = compressBound(uLong(rows.size()));
    Bytes deflated(packed);
    compress(deflated.data(), &packed, rows.data(), uLong(rows.size()));
    deflated.resize(packed);
    pngChunk(b, "IDAT", deflated);
    pngChunk(b, "IEND", {});
    return b;
}

// A grey JPEG whose Huffman tables hold one 1-bit code each (DC difference
// 0, end of block), followed by dataBytes zero bytes: every two bits (every
// bit for a progressive DC scan) decode one flat block, so the data is
// exactly complete at blocks / 4 (blocks / 8) bytes.
Bytes flatJpeg(uint16_t width, uint16_t height, size_t dataBytes, bool progressive)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, uint8_t(progressive ? 0xC2 : 0xC0), 0, 11, 8, uint8_t(height >> 8), uint8_t(height),
                       uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
    for (uint8_t tableClass : {0x00, 0x10}) {
        b.insert(b.end(), {0xFF, 0xC4, 0, 20, tableClass, 1});
        b.insert(b.end(), 15, 0);
        b.push_back(0);
    }
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, uint8_t(progressive ? 0 : 63), 0});
    b.insert(b.end(), dataBytes, 0);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

Bytes cut(const Bytes& file, size_t keep) { return Bytes(file.begin(), file.begin() + long(keep)); }

// What a header promises is held against the file before the picture's
// memory is taken: a small file that promises a large picture is refused
// without an allocation, and a file at the very bound still loads.
TEST(LoadRules, PromisesBeyondTheFileAreRefusedBeforeAllocating)
{
    JpegSpec photo{64, 64, 3};
    for (int i = 0; i < 64 * 64; ++i) photo.samples.insert(photo.samples.end(), {uint8_t(i), uint8_t(i / 16), uint8_t(i * 5)});
    photo.progressive = true;
    const Bytes progressivePhoto = makeJpeg(photo);
    PngSpec zeros{2000, 2000, PNG_COLOR_TYPE_GRAY, 8};
    zeros.rows.assign(2000, Bytes(2000, 0));
    const Bytes zerosPng = makePng(zeros);
    const Bytes flatBaseline = flatJpeg(2000, 2000, 250 * 250 / 4, false);
    const struct {
        const char* name;
        Bytes file;
        LoadStatus status;
        int allocations;
    } cases[] = {
        // 4000 x 4000 from three bytes of LZW data.
        {"gif image of 16M pixels in 35 bytes", gifPromising(4000, 4000, {0x4C, 0x01, 0x00}), LoadStatus::invalidPicture, 0},
        {"rle bmp cut before its last row",
         makeBmp(windowsInfoHeader(40, 2000, 2000, 8, 1, 2), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, Bytes(200, 0)),
         LoadStatus::invalidPicture, 0},
        {"png of 4000 x 4000 from 32 bytes of rows", pngPromising(4000, 4000, Bytes(32, 0)), LoadStatus::invalidPicture, 0},
        {"png cut in its image data", cut(zerosPng, zerosPng.size() / 2), LoadStatus::invalidPicture, 0},
        {"png of zeros at deflate's best ratio", zerosPng, LoadStatus::ok, 1},
        {"jpeg of 2000 x 2000 from 8 bytes", flatJpeg(2000, 2000, 8, false), LoadStatus::invalidPicture, 0},
        {"jpeg whose data just holds its blocks", flatBaseline, LoadStatus::ok, 1},
        {"progressive jpeg of 2000 x 2000 from 8 bytes", flatJpeg(2000, 2000, 8, true), LoadStatus::invalidPicture, 0},
        {"progressive jpeg whose DC scan just holds its blocks", flatJpeg(2000, 2000, (250 * 250 + 7) / 8, true),
         LoadStatus::ok, 1},
        // A file of several scans is read whole before the picture is made;
        // one cut in a later scan still has its first scans, which libjpeg
        // decodes with a warning, so it loads as viewers show it.
        {"progressive jpeg cut in a later scan", cut(progressivePhoto, progressivePhoto.size() * 2 / 3),
         LoadStatus::ok, 1},
    };
    for (const auto& c : cases) {
        Loaded loaded = loadBytes(c.file);
        EXPECT_EQ(loaded.status, c.status) << c.name;
        EXPECT_EQ(loaded.allocations, c.allocations) << c.name;
    }
    // The flat pictures are the grey their data says.
    Loaded flat = loadBytes(flatBaseline);
    ASSERT_EQ(flat.status, LoadStatus::ok);
    EXPECT_EQ(flat.at(1999, 1999), 0x808080u);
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
