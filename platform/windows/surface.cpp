/*
 * The surface calls of platform/gdi/gdi.h over the system's DIB sections:
 * 32 bits a pixel, top-down, so that pixel (x, y) is row y of the section's
 * memory, as the Linux surfaces have it. The system's GDI draws into the
 * same memory.
 *
 * A surface is always made top-down here: GetObject reports a top-down
 * section's height as positive, so the orientation could not be read back
 * from it. Its pixels' high bytes are 0, as GDI leaves them and as the
 * flood fill's colour comparison needs them.
 */
#include "platform/gdi/gdi.h"

#include <cstring>

namespace {

HBITMAP makeSurface(int32_t width, int32_t height, void** bits)
{
    if (width < 1 || height < 1) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

extern "C" HBITMAP CreateSurfaceBitmapUnfilled(int32_t width, int32_t height)
{
    void* bits = nullptr;
    return makeSurface(width, height, &bits);
}

extern "C" HBITMAP CreateSurfaceBitmap(int32_t width, int32_t height)
{
    void* bits = nullptr;
    HBITMAP bitmap = makeSurface(width, height, &bits);
    // White is 0x00FFFFFF: every byte but each pixel's fourth.
    if (bitmap && bits) {
        auto* pixels = static_cast<uint32_t*>(bits);
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFF;
    }
    return bitmap;
}

// The system may hold drawing calls in a batch; GdiFlush carries them out,
// so that what the caller reads is what was drawn.
extern "C" BOOL GetSurfacePixels(HBITMAP bitmap, SurfacePixels* out)
{
    GdiFlush();
    DIBSECTION section{};
    if (!bitmap || !out || GetObjectW(bitmap, sizeof section, &section) != sizeof section) return FALSE;
    if (!section.dsBm.bmBits || section.dsBm.bmBitsPixel != 32) return FALSE;
    out->width = section.dsBm.bmWidth;
    out->height = section.dsBm.bmHeight; // positive for a top-down section too
    out->strideBytes = section.dsBm.bmWidthBytes;
    out->pixels = static_cast<uint32_t*>(section.dsBm.bmBits);
    return TRUE;
}
