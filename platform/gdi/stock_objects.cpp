// Stock objects, made once on first use.
#include "platform/gdi/stock_objects.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/pen.h"

#include <memory>

namespace gdi {

namespace {

constexpr int32_t kStockCount = 20;

struct StockSet {
    HGDIOBJ handles[kStockCount] = {};
    HBITMAP bitmap = 0;
    StockSet()
    {
        auto add = [](std::shared_ptr<GdiObject> object) {
            object->stock = true;
            return handleTable().add(std::move(object));
        };
        handles[WHITE_BRUSH] = add(std::make_shared<Brush>(0x00FFFFFF, false));
        handles[1] = add(std::make_shared<Brush>(0x00C0C0C0, false)); // LTGRAY_BRUSH
        handles[2] = add(std::make_shared<Brush>(0x00808080, false)); // GRAY_BRUSH
        handles[3] = add(std::make_shared<Brush>(0x00404040, false)); // DKGRAY_BRUSH
        handles[BLACK_BRUSH] = add(std::make_shared<Brush>(0x00000000, false));
        handles[NULL_BRUSH] = add(std::make_shared<Brush>(0x00000000, true));
        handles[WHITE_PEN] = add(std::make_shared<Pen>(PS_SOLID, 1, 0x00FFFFFF));
        handles[BLACK_PEN] = add(std::make_shared<Pen>(PS_SOLID, 1, 0x00000000));
        handles[NULL_PEN] = add(std::make_shared<Pen>(PS_NULL, 1, 0x00000000));
        // The stock fonts draw with the default font (no request of their own).
        font::FontRequest system;
        system.faceName = "Arial";
        handles[SYSTEM_FONT] = add(std::make_shared<FontObject>(system, nullptr));
        handles[DEFAULT_GUI_FONT] = add(std::make_shared<FontObject>(system, nullptr));
        bitmap = add(std::make_shared<Bitmap>());
    }
};

StockSet& stockSet()
{
    static StockSet* set = new StockSet; // never destroyed, like the table
    return *set;
}

} // namespace

HGDIOBJ stockObject(int32_t index)
{
    if (index < 0 || index >= kStockCount) return 0;
    return stockSet().handles[index];
}

HBITMAP defaultBitmap() { return stockSet().bitmap; }

} // namespace gdi
