/*
 * Making, selecting and deleting graphics objects. The rules: SelectObject
 * returns what the object displaced; a bitmap is selected into at most one
 * (memory) context at a time; DeleteObject refuses an object that a context
 * holds; stock objects are never freed.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/raster/fill_pixels.h"
#include "platform/gdi/stock_objects.h"

#include <new>

using namespace gdi;

extern "C" {

HGDIOBJ GetStockObject(int32_t index)
{
    HGDIOBJ handle = stockObject(index);
    if (!handle) SetLastError(ERROR_INVALID_PARAMETER);
    return handle;
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color)
{
    // Dashed styles (1 to 4) are accepted and draw solid.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return handleTable().add(std::make_shared<Pen>(style, width, color));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return handleTable().add(std::make_shared<Brush>(color, false));
}

HBITMAP CreateSurfaceBitmapUnfilled(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        int64_t(width) * height > kMaxSurfacePixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->pixels.reset(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
    if (!bitmap->pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    bitmap->width = width;
    bitmap->height = height;
    return handleTable().add(std::move(bitmap));
}

HBITMAP CreateSurfaceBitmap(int32_t width, int32_t height)
{
    HBITMAP made = CreateSurfaceBitmapUnfilled(width, height);
    SurfacePixels surface;
    if (made && GetSurfacePixels(made, &surface))
        fillPixels(surface.pixels, size_t(width) * size_t(height), 0x00FFFFFFu);
    return made;
}

BOOL GetSurfacePixels(HBITMAP handle, SurfacePixels* out)
{
    auto bitmap = findObject<Bitmap>(handle);
    if (!bitmap) return FALSE;
    if (!out || !bitmap->pixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    out->width = bitmap->width;
    out->height = bitmap->height;
    out->strideBytes = int32_t(bitmap->width * 4);
    out->pixels = bitmap->pixels.get();
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle)
{
    // Looked up under the rules lock, so that a concurrent DeleteObject
    // either wins (the handle is dead here) or sees the selection.
    std::lock_guard lock(handleTable().rulesLock());
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return 0;
    auto object = handleTable().find(handle, ObjectType::Any);
    if (!object) return 0;
    auto swapIn = [&](auto& slot, auto& slotHandle, auto typed) -> HGDIOBJ {
        HGDIOBJ previous = slotHandle;
        if (previous == handle) return previous;
        if (slot) --slot->selectedCount;
        slot = typed;
        slotHandle = handle;
        ++object->selectedCount;
        return previous;
    };
    switch (object->type) {
    case ObjectType::Pen: return swapIn(dc->pen, dc->penHandle, std::static_pointer_cast<const Pen>(object));
    case ObjectType::Brush: return swapIn(dc->brush, dc->brushHandle, std::static_pointer_cast<const Brush>(object));
    case ObjectType::Font:
        return swapIn(dc->font, dc->fontHandle, std::static_pointer_cast<const FontObject>(object));
    case ObjectType::Bitmap: {
        auto bitmap = std::static_pointer_cast<Bitmap>(object);
        if (dc->screen) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (dc->bitmapHandle == handle) return handle;
        if (!bitmap->stock && bitmap->selectedIn != 0) {
            SetLastError(ERROR_BUSY); // selected into another context
            return 0;
        }
        HGDIOBJ previous = dc->bitmapHandle;
        if (dc->bitmap) dc->bitmap->selectedIn = 0;
        if (!bitmap->stock) bitmap->selectedIn = hdc;
        dc->bitmap = bitmap;
        dc->bitmapHandle = handle;
        return previous;
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto object = handleTable().find(handle, ObjectType::Any);
    if (!object) return FALSE;
    if (object->type == ObjectType::DeviceContext || object->type == ObjectType::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->stock) return TRUE;
    std::lock_guard lock(handleTable().rulesLock());
    bool selected = object->selectedCount > 0;
    if (object->type == ObjectType::Bitmap) selected = static_cast<Bitmap&>(*object).selectedIn != 0;
    if (selected) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    if (!handleTable().remove(handle)) { // deleted meanwhile by another thread
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
