/*
 * A pen: style, width and colour as CreatePen was given them. The width that
 * drawing uses is |width|, and 1 for 0 (so -32768 draws 32768 wide).
 */
#ifndef KANVO_PLATFORM_GDI_PEN_H
#define KANVO_PLATFORM_GDI_PEN_H

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_object.h"

namespace gdi {

struct Pen : GdiObject {
    static constexpr ObjectType kType = ObjectType::Pen;
    Pen(int32_t s, int32_t w, COLORREF c) : GdiObject(kType), style(s), width(w), color(c) {}
    int32_t style;
    int32_t width;
    COLORREF color;
    bool draws() const { return style != PS_NULL; }
    int64_t drawWidth() const { return width == 0 ? 1 : (width < 0 ? -int64_t(width) : int64_t(width)); }
};

} // namespace gdi

#endif
