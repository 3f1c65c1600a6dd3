/*
 * A device context: the selected bitmap, pen, brush and font, the text
 * settings and the current position. Memory contexts draw on their bitmap;
 * screen contexts (from GetDC) have no pixels, so drawing on them succeeds and
 * changes nothing.
 *
 * A context is used by one thread at a time (its owner's); its fields change
 * only under its own lock (GdiObject::mutex), and drawing calls take a
 * snapshot of them under that lock.
 */
#ifndef KANVO_PLATFORM_GDI_DC_H
#define KANVO_PLATFORM_GDI_DC_H

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/raster/surface.h"

#include <memory>

namespace gdi {

struct DeviceContext : GdiObject {
    static constexpr ObjectType kType = ObjectType::DeviceContext;
    DeviceContext() : GdiObject(kType) {}
    bool screen = false;
    HWND window = 0;          // screen contexts: the window they belong to

    HBITMAP bitmapHandle = 0; // memory contexts only
    HPEN penHandle = 0;
    HBRUSH brushHandle = 0;
    HFONT fontHandle = 0;     // 0: the default font
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<const Pen> pen;
    std::shared_ptr<const Brush> brush;
    std::shared_ptr<const FontObject> font;

    int32_t bkMode = OPAQUE;
    COLORREF textColor = 0x00000000;
    COLORREF bkColor = 0x00FFFFFF;
    POINT position{0, 0};
};

// What a drawing call needs from its context, taken under its lock.
struct DrawState {
    std::shared_ptr<DeviceContext> dc;
    std::shared_ptr<Bitmap> bitmap; // null or pixel-less: nothing to draw on
    std::shared_ptr<const Pen> pen;
    std::shared_ptr<const Brush> brush;
    std::shared_ptr<const FontObject> font;
    bool canDraw() const { return bitmap && bitmap->pixels; }
    // The selected bitmap's pixels; only when canDraw().
    Surface surface() const
    {
        return Surface{bitmap->pixels.get(), bitmap->width, bitmap->height, size_t(bitmap->width)};
    }
};

// The state of a live context, or false with ERROR_INVALID_HANDLE set.
bool drawState(HDC hdc, DrawState& out);

} // namespace gdi

#endif
