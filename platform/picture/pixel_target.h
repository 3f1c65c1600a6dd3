/*
 * PixelTarget: where a decoder puts its pixels. It checks the picture's size
 * against the pixel limit, calls the caller's allocator exactly once, and
 * hands out rows of the buffer it got. It owns nothing, so it may live in a
 * frame that a decoder's error jump crosses.
 */
#ifndef KANVO_PLATFORM_PICTURE_PIXEL_TARGET_H
#define KANVO_PLATFORM_PICTURE_PIXEL_TARGET_H

#include "platform/picture/picture_file.h"

#include <cstddef>
#include <cstdint>

namespace picture {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

class PixelTarget {
public:
    explicit PixelTarget(const PixelAllocator& allocate) : allocate_(allocate) {}

    // Asks for the buffer. False when the size is out of bounds or over the
    // pixel limit (then the allocator is not called), or when the allocator
    // gives nothing usable. Called once per load.
    bool begin(int64_t width, int64_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Row y, 0 the top; y must lie in [0, height).
    uint32_t* row(int32_t y) const
    {
        return reinterpret_cast<uint32_t*>(base_ + std::ptrdiff_t(y) * stride_);
    }
    // Pixels [fromX, toX) of row y, bounds within the picture.
    void fillSpan(int32_t y, int32_t fromX, int32_t toX, uint32_t pixel) const;
    // Every pixel outside the box [left, right) x [top, bottom), which lies
    // within the picture: a decoder that writes the box itself then leaves
    // no pixel unwritten and writes none twice.
    void fillAround(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel) const;

private:
    const PixelAllocator& allocate_;
    unsigned char* base_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// A colour with alpha 0..255 over white; 255 gives the colour itself.
inline uint32_t overWhite(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    uint32_t white = 255 * (255 - alpha) + 127;
    uint32_t r = (red * alpha + white) / 255;
    uint32_t g = (green * alpha + white) / 255;
    uint32_t b = (blue * alpha + white) / 255;
    return r << 16 | g << 8 | b;
}

// 0xAARRGGBB (alpha in the top byte) over white.
inline uint32_t overWhite(uint32_t argb)
{
    uint32_t alpha = argb >> 24;
    if (alpha == 255) return argb & 0x00FFFFFF;
    return overWhite(argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, alpha);
}

} // namespace picture

#endif
