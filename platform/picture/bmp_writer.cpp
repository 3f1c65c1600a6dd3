/*
 * writeBmp24: the picture as a 24-bit bottom-up BMP (file header 14 bytes,
 * BITMAPINFOHEADER 40 bytes, pixels at offset 54, rows padded to 4 bytes,
 * resolution 0, biSizeImage set). It sits on every save, so it converts rows
 * into one large buffer and writes it with few write(2) calls, carrying on
 * after short writes and interrupted calls.
 */
#include "platform/picture/picture_file.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace picture {

namespace {

constexpr uint32_t kHeaderBytes = 54;
constexpr size_t kBufferBytes = 1 << 18;

void put16(unsigned char* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

bool writeAll(int fd, const unsigned char* data, size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false; // no progress: the device takes nothing more
        data += written;
        length -= size_t(written);
    }
    return true;
}

void writeHeader(unsigned char* p, int32_t width, int32_t height, uint32_t imageBytes)
{
    std::memset(p, 0, kHeaderBytes);
    p[0] = 'B', p[1] = 'M';
    put32(p + 2, kHeaderBytes + imageBytes);
    put32(p + 10, kHeaderBytes);
    put32(p + 14, 40);
    put32(p + 18, uint32_t(width));
    put32(p + 22, uint32_t(height));
    put16(p + 26, 1);
    put16(p + 28, 24);
    put32(p + 34, imageBytes); // compression (30), resolutions (38, 42), colours (46, 50) stay 0
}

// One row of 0x00RRGGBB pixels as blue, green, red bytes, then the padding.
// On little-endian machines four pixels go out as three 32-bit words.
unsigned char* convertRow(const uint32_t* in, int32_t width, unsigned char* out, size_t padding)
{
    int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4, out += 12) {
            const uint32_t p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
            const uint32_t w0 = (p0 & 0xFFFFFF) | p1 << 24;
            const uint32_t w1 = (p1 >> 8 & 0xFFFF) | p2 << 16;
            const uint32_t w2 = (p2 >> 16 & 0xFF) | p3 << 8;
            // Three separate stores: one 12-byte copy through the stack
            // stalls on store forwarding.
            std::memcpy(out, &w0, 4);
            std::memcpy(out + 4, &w1, 4);
            std::memcpy(out + 8, &w2, 4);
        }
    }
    for (; x < width; ++x, out += 3) {
        const uint32_t p = in[x];
        out[0] = uint8_t(p);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p >> 16);
    }
    for (size_t i = 0; i < padding; ++i) *out++ = 0;
    return out;
}

} // namespace

bool writeBmp24(int fd, int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes)
{
    if (fd < 0 || width < 1 || height < 1 || !pixels || int64_t(strideBytes) < int64_t(width) * 4) return false;
    const uint64_t rowBytes = (uint64_t(width) * 3 + 3) / 4 * 4;
    const uint64_t imageBytes = rowBytes * uint64_t(height);
    if (imageBytes + kHeaderBytes > UINT32_MAX) return false; // the file's size field is 32 bits
    const size_t padding = size_t(rowBytes - uint64_t(width) * 3);

    // A buffer of whole rows, at least one, with room for the header.
    const size_t capacity = std::max<size_t>(kBufferBytes, size_t(rowBytes) + kHeaderBytes);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity]);
    if (!buffer) return false;
    writeHeader(buffer.get(), width, height, uint32_t(imageBytes));
    unsigned char* end = buffer.get() + kHeaderBytes;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
    for (int32_t y = height - 1; y >= 0; --y) {
        if (size_t(end - buffer.get()) + rowBytes > capacity) {
            if (!writeAll(fd, buffer.get(), size_t(end - buffer.get()))) return false;
            end = buffer.get();
        }
        const uint32_t* row = reinterpret_cast<const uint32_t*>(base + std::ptrdiff_t(y) * strideBytes);
        end = convertRow(row, width, end, padding);
    }
    return writeAll(fd, buffer.get(), size_t(end - buffer.get()));
}

} // namespace picture
