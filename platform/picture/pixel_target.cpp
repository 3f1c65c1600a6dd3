// PixelTarget: the size check and the single call of the caller's allocator.
#include "platform/picture/pixel_target.h"

#include "platform/picture/pixel_limit.h"

#include <algorithm>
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

void PixelTarget::fillSpan(int32_t y, int32_t fromX, int32_t toX, uint32_t pixel) const
{
    std::fill(row(y) + fromX, row(y) + toX, pixel);
}

void PixelTarget::fillAround(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel) const
{
    for (int32_t y = 0; y < height_; ++y) {
        if (y < top || y >= bottom) {
            fillSpan(y, 0, width_, pixel);
        } else {
            fillSpan(y, 0, left, pixel);
            fillSpan(y, right, width_, pixel);
        }
    }
}

} // namespace picture
