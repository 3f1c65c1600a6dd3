// A memory context with a surface of its own for plain assertions: made the
// way the component makes it, filled with a sentinel colour so that "drew
// nothing" shows, and freed with everything selected into it.
#pragma once

#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kSentinel = 0x00123456; // as a pixel, 0x00RRGGBB

class TestCanvas {
public:
    TestCanvas(int width, int height, uint32_t fill = kSentinel)
    {
        HDC screen = GetDC(GetDesktopWindow());
        dc = CreateCompatibleDC(screen);
        ReleaseDC(GetDesktopWindow(), screen);
        bitmap = CreateSurfaceBitmap(width, height);
        GetSurfacePixels(bitmap, &surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) at(x, y) = fill;
        oldBitmap = SelectObject(dc, bitmap);
    }
    ~TestCanvas()
    {
        SelectObject(dc, oldBitmap);
        if (oldPen) DeleteObject(SelectObject(dc, oldPen));
        if (oldBrush) DeleteObject(SelectObject(dc, oldBrush));
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    uint32_t& at(int x, int y)
    {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(surface.pixels) + size_t(y) * surface.strideBytes)[x];
    }
    int width() const { return surface.width; }
    int height() const { return surface.height; }
    // Replaces the pen (1 pixel unless said) and the brush (hollow when
    // fill is CLR_INVALID), deleting the ones this canvas made before.
    void pen(COLORREF color, int32_t width = 1)
    {
        HGDIOBJ previous = SelectObject(dc, CreatePen(PS_INSIDEFRAME, width, color));
        if (oldPen) DeleteObject(previous); else oldPen = previous;
    }
    void brush(COLORREF color)
    {
        HGDIOBJ made = color == CLR_INVALID ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(color);
        HGDIOBJ previous = SelectObject(dc, made);
        if (oldBrush) DeleteObject(previous); else oldBrush = previous;
    }
    // Pixels equal to p, as a mask in row order.
    std::vector<bool> maskOf(uint32_t p)
    {
        std::vector<bool> mask;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) mask.push_back(at(x, y) == p);
        return mask;
    }
    size_t count(uint32_t p)
    {
        size_t n = 0;
        for (bool b : maskOf(p)) n += b;
        return n;
    }

    HDC dc = 0;
    HBITMAP bitmap = 0;
    SurfacePixels surface{};

private:
    HGDIOBJ oldBitmap = 0, oldPen = 0, oldBrush = 0;
};
