// writeBmp24: the header fields, row order and padding, the round trip
// through the loader, and writes that fail, stop short or are interrupted.
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace picture_test;

namespace {

uint32_t u32At(const Bytes& b, size_t i) { return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24; }

std::vector<uint32_t> gradient(int width, int height)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(x * 37 % 256) << 16 | uint32_t(y * 11 % 256) << 8 | uint32_t(x ^ y) % 256);
    return pixels;
}

TEST(BmpWriter, WritesTheHeaderTheConverterAndGifWriterRead)
{
    Bytes file = bmp24Of(3, 2, gradient(3, 2));
    const uint32_t rowBytes = 12; // 9 bytes of pixels, 3 of padding
    ASSERT_EQ(file.size(), 54u + 2 * rowBytes);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32At(file, 2), file.size());  // bfSize
    EXPECT_EQ(u32At(file, 6), 0u);           // reserved
    EXPECT_EQ(u32At(file, 10), 54u);         // bfOffBits
    EXPECT_EQ(u32At(file, 14), 40u);         // biSize
    EXPECT_EQ(u32At(file, 18), 3u);          // biWidth
    EXPECT_EQ(u32At(file, 22), 2u);          // biHeight, positive: bottom-up
    EXPECT_EQ(u32At(file, 26), 1u | 24u << 16); // planes, bit count
    EXPECT_EQ(u32At(file, 30), 0u);          // BI_RGB
    EXPECT_EQ(u32At(file, 34), 2 * rowBytes); // biSizeImage
    for (size_t field = 38; field < 54; field += 4) EXPECT_EQ(u32At(file, field), 0u) << field;
    // The first stored row is the picture's bottom row, blue first.
    const uint32_t bottomLeft = gradient(3, 2)[3];
    EXPECT_EQ(file[54], uint8_t(bottomLeft));
    EXPECT_EQ(file[56], uint8_t(bottomLeft >> 16));
    EXPECT_EQ(file[54 + 9], 0);
}

TEST(BmpWriter, RoundTripsThroughTheLoaderForEveryPadding)
{
    for (int width = 1; width <= 5; ++width) {
        std::vector<uint32_t> pixels = gradient(width, 3);
        Loaded loaded = loadBytes(bmp24Of(width, 3, pixels));
        ASSERT_EQ(loaded.status, picture::LoadStatus::ok) << width;
        EXPECT_EQ(loaded.pixels, pixels) << width;
    }
}

TEST(BmpWriter, FollowsTheStrideAndIgnoresTheFourthByte)
{
    // Two rows of 2 pixels in rows of 3, with junk in the top bytes and the gap.
    std::vector<uint32_t> buffer = {0xFF010203, 0xAA040506, 0xDEADBEEF, 0x00070809, 0x110A0B0C, 0xDEADBEEF};
    int fd = memfd_create("stride", 0);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(picture::writeBmp24(fd, 2, 2, buffer.data(), 12));
    Bytes file(54 + 16);
    ASSERT_EQ(pread(fd, file.data(), file.size(), 0), ssize_t(file.size()));
    close(fd);
    EXPECT_EQ(loadBytes(file).pixels, (std::vector<uint32_t>{0x010203, 0x040506, 0x070809, 0x0A0B0C}));
}

TEST(BmpWriter, ReportsFailures)
{
    uint32_t pixel = 0;
    // A descriptor every write fails on, whatever the machine's devices: a
    // pipe whose reading end is closed (the signal is ignored meanwhile).
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    auto previous = signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(picture::writeBmp24(ends[1], 1, 1, &pixel, 4));
    close(ends[1]);
    signal(SIGPIPE, previous);
    int readOnly = open("/dev/null", O_RDONLY);
    EXPECT_FALSE(picture::writeBmp24(readOnly, 1, 1, &pixel, 4));
    close(readOnly);
    int fd = memfd_create("args", 0);
    EXPECT_FALSE(picture::writeBmp24(-1, 1, 1, &pixel, 4));
    EXPECT_FALSE(picture::writeBmp24(fd, 0, 1, &pixel, 4));
    EXPECT_FALSE(picture::writeBmp24(fd, 1, 0, &pixel, 4));
    EXPECT_FALSE(picture::writeBmp24(fd, 1, 1, nullptr, 4));
    EXPECT_FALSE(picture::writeBmp24(fd, 2, 1, &pixel, 4)); // stride shorter than a row
    // A file over 4 GB cannot state its size in the 32-bit header field.
    EXPECT_FALSE(picture::writeBmp24(fd, 40000, 40000, &pixel, 160000));
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 0); // nothing written for bad arguments
    close(fd);
}

void onSignal(int) {}

// A slow reader on a pipe makes the writes short; a stream of signals
// without SA_RESTART interrupts them. The bytes must still all arrive, in
// order.
TEST(BmpWriter, SurvivesShortAndInterruptedWrites)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    const int width = 800, height = 600;
    std::vector<uint32_t> pixels = gradient(width, height);
    Bytes expected = bmp24Of(width, height, pixels);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = picture::writeBmp24(pipeEnds[1], width, height, pixels.data(), width * 4);
        close(pipeEnds[1]);
        done = true;
    });
    pthread_t writerThread = writer.native_handle();
    Bytes received;
    unsigned char chunk[3000];
    for (int round = 0;; ++round) {
        if (!done && round % 2 == 0) pthread_kill(writerThread, SIGUSR1);
        ssize_t n = read(pipeEnds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.insert(received.end(), chunk, chunk + n);
    }
    writer.join();
    close(pipeEnds[0]);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

} // namespace
