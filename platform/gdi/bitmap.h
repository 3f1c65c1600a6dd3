/*
 * A bitmap: 32-bit pixels 0x00RRGGBB, rows top first, no padding. The
 * default bitmap of a new context is a stock 1x1 bitmap without pixel memory:
 * drawing on it changes nothing.
 */
#ifndef KANVO_PLATFORM_GDI_BITMAP_H
#define KANVO_PLATFORM_GDI_BITMAP_H

#include "platform/gdi/gdi_object.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace gdi {

struct Bitmap : GdiObject {
    static constexpr ObjectType kType = ObjectType::Bitmap;
    Bitmap() : GdiObject(kType) {}
    int32_t width = 1;
    int32_t height = 1;
    std::unique_ptr<uint32_t[]> pixels; // null: nothing to draw on
    // The context holding it, 0 for none: set under mutex, cleared by the
    // context that lets it go. Not kept for the stock bitmap.
    std::atomic<uint32_t> selectedIn{0};
};

// The largest surface CreateSurfaceBitmap makes, in pixels per side and in
// total (1 GiB of pixels).
constexpr int32_t kMaxSurfaceSide = 1 << 20;
constexpr int64_t kMaxSurfacePixels = int64_t(1) << 28;

} // namespace gdi

#endif
