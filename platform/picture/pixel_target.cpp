// PixelTarget: the size check and the single call of the caller's allocator.
#include "platform/picture/pixel_target.h"

#include "platform/picture/pixel_limit.h"

#include <cassert>

namespace picture {

bool PixelTarget::begin(int64_t width, int64_t height)
{
    assert(!base_ && "the allocator is called once per load");
    if (!sizeWithinLimit(width, height, maxPixels())) return false;
    int32_t stride = 0;
    uint32_t* first = nullptr;
    try {
        first = allocate_(int32_t(width), int32_t(height), &stride);
    } catch (...) {
        // An allocator that throws must not unwind through the C libraries'
        // frames above us; it counts as one that could not allocate.
        return false;
    }
    if (!first || int64_t(stride) < width * 4) return false;
    base_ = reinterpret_cast<unsigned char*>(first);
    stride_ = stride;
    width_ = int32_t(width);
    height_ = int32_t(height);
    return true;
}

void PixelTarget::fill(uint32_t pixel) const
{
    for (int32_t y = 0; y < height_; ++y) {
        uint32_t* out = row(y);
        for (int32_t x = 0; x < width_; ++x) out[x] = pixel;
    }
}

} // namespace picture
