/*
 * Windows and device contexts: the one desktop window, screen contexts from
 * GetDC (no pixels), memory contexts from CreateCompatibleDC (a 1x1 default
 * bitmap, the black pen, the white brush, opaque background mode, black text
 * on a white background), and the text settings a context keeps.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/handle_table.h"
#include "platform/gdi/stock_objects.h"

using namespace gdi;

namespace gdi {

namespace {

struct Window : GdiObject {
    static constexpr ObjectType kType = ObjectType::Window;
    Window() : GdiObject(kType) { stock = true; }
};

HWND desktopWindow()
{
    static const HWND window = handleTable().add(std::make_shared<Window>());
    return window;
}

// A new context with the stock defaults selected.
HDC newContext(bool screen, HWND window)
{
    auto dc = std::make_shared<DeviceContext>();
    dc->screen = screen;
    dc->window = window;
    dc->penHandle = stockObject(BLACK_PEN);
    dc->brushHandle = stockObject(WHITE_BRUSH);
    dc->fontHandle = stockObject(SYSTEM_FONT);
    dc->pen = findObject<Pen>(dc->penHandle);
    dc->brush = findObject<Brush>(dc->brushHandle);
    dc->font = findObject<FontObject>(dc->fontHandle);
    if (!screen) {
        dc->bitmapHandle = defaultBitmap();
        dc->bitmap = findObject<Bitmap>(dc->bitmapHandle);
    }
    return handleTable().add(std::move(dc));
}

// Deselects everything and frees the context's handle.
BOOL freeContext(HDC hdc, const std::shared_ptr<DeviceContext>& dc)
{
    std::lock_guard lock(dc->mutex);
    if (dc->deleted || !handleTable().remove(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dc->deleted = true;
    if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedIn = 0;
    if (dc->pen && !dc->pen->stock) --dc->pen->selectedCount;
    if (dc->brush && !dc->brush->stock) --dc->brush->selectedCount;
    if (dc->font && !dc->font->stock) --dc->font->selectedCount;
    dc->bitmap.reset();
    dc->pen.reset();
    dc->brush.reset();
    dc->font.reset();
    return TRUE;
}

} // namespace

bool drawState(HDC hdc, DrawState& out)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return false;
    std::lock_guard lock(dc->mutex);
    out.bitmap = dc->bitmap;
    out.pen = dc->pen;
    out.brush = dc->brush;
    out.font = dc->font;
    out.dc = std::move(dc);
    return true;
}

} // namespace gdi

extern "C" {

HWND GetDesktopWindow(void) { return desktopWindow(); }

HDC GetDC(HWND window)
{
    if (window != 0 && window != desktopWindow()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return newContext(true, window);
}

int32_t ReleaseDC(HWND window, HDC hdc)
{
    (void)window;
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return 0;
    if (!dc->screen) {
        SetLastError(ERROR_INVALID_HANDLE); // memory contexts go with DeleteDC
        return 0;
    }
    return freeContext(hdc, dc) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC model)
{
    if (model != 0 && !findObject<DeviceContext>(model)) return 0;
    return newContext(false, 0);
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return FALSE;
    return freeContext(hdc, dc);
}

int32_t SetBkMode(HDC hdc, int32_t mode)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(dc->mutex);
    int32_t previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return CLR_INVALID;
    std::lock_guard lock(dc->mutex);
    COLORREF previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = findObject<DeviceContext>(hdc);
    if (!dc) return CLR_INVALID;
    std::lock_guard lock(dc->mutex);
    COLORREF previous = dc->bkColor;
    dc->bkColor = color;
    return previous;
}

} // extern "C"
