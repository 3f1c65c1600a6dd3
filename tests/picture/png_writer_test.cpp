// writePng24: the header libpng writes for it, the round trip through the
// loader (stride followed, the fourth byte dropped), sides past libpng's own
// default bound, and writes that fail.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

using namespace picture_test;

namespace {

// What writePng24 wrote into a memory stream.
Bytes pngOf(int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes, bool* written)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    *written = picture::writePng24(stream, width, height, pixels, strideBytes);
    std::fclose(stream);
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

uint32_t u32be(const Bytes& b, size_t i)
{
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
}

} // namespace

TEST(PngWriter, RoundTripsFollowingTheStrideAndDroppingTheFourthByte)
{
    // Two rows of 3 pixels in rows of 4, junk in the top bytes and the gap.
    const std::vector<uint32_t> buffer = {0xFF010203, 0xAA040506, 0x00FFFFFF, 0xDEADBEEF,
                                          0x00070809, 0x110A0B0C, 0x80000000, 0xDEADBEEF};
    bool written = false;
    Bytes file = pngOf(3, 2, buffer.data(), 16, &written);
    ASSERT_TRUE(written);
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(u32be(file, 16), 3u);  // width
    EXPECT_EQ(u32be(file, 20), 2u);  // height
    EXPECT_EQ(file[24], 8);          // bit depth
    EXPECT_EQ(file[25], 2);          // colour type: RGB, no alpha
    EXPECT_EQ(file[28], 0);          // not interlaced
    Loaded loaded = loadBytes(file);
    ASSERT_EQ(loaded.status, picture::LoadStatus::ok);
    EXPECT_EQ(loaded.pixels, (std::vector<uint32_t>{0x010203, 0x040506, 0xFFFFFF, 0x070809, 0x0A0B0C, 0x000000}));
}

TEST(PngWriter, WritesSidesBeyondLibpngsDefaultBound)
{
    // libpng refuses sides over 1,000,000 unless told otherwise; a surface
    // may be 1,048,576 wide.
    const int32_t width = 1000001;
    std::vector<uint32_t> row(size_t(width), 0x00336699);
    bool written = false;
    Bytes file = pngOf(width, 1, row.data(), width * 4, &written);
    ASSERT_TRUE(written);
    EXPECT_EQ(u32be(file, 16), uint32_t(width));
}

TEST(PngWriter, ReportsFailures)
{
    uint32_t pixel = 0;
    // A stream every write fails on, whatever the machine's devices: a pipe
    // whose reading end is closed (EPIPE, with the signal ignored meanwhile).
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    FILE* broken = fdopen(ends[1], "wb");
    ASSERT_NE(broken, nullptr);
    std::setvbuf(broken, nullptr, _IONBF, 0); // the failure shows at the write, not at a later flush
    errno = 0;
    EXPECT_FALSE(picture::writePng24(broken, 1, 1, &pixel, 4));
    EXPECT_EQ(errno, EPIPE);
    std::fclose(broken);
    std::signal(SIGPIPE, previous);

    bool written = true;
    EXPECT_TRUE(pngOf(0, 1, &pixel, 4, &written).empty());
    EXPECT_FALSE(written);
    EXPECT_TRUE(pngOf(1, 0, &pixel, 4, &written).empty());
    EXPECT_FALSE(written);
    EXPECT_TRUE(pngOf(1, 1, nullptr, 4, &written).empty());
    EXPECT_FALSE(written);
    EXPECT_TRUE(pngOf(2, 1, &pixel, 4, &written).empty()) << "stride shorter than a row";
    EXPECT_FALSE(written);
    EXPECT_FALSE(picture::writePng24(nullptr, 1, 1, &pixel, 4));
}
