/*
 * A brush: a solid colour, or the hollow stock brush that fills nothing.
 */
#ifndef KANVO_PLATFORM_GDI_BRUSH_H
#define KANVO_PLATFORM_GDI_BRUSH_H

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_object.h"

namespace gdi {

struct Brush : GdiObject {
    static constexpr ObjectType kType = ObjectType::Brush;
    Brush(COLORREF c, bool isHollow) : GdiObject(kType), color(c), hollow(isHollow) {}
    COLORREF color;
    bool hollow;
};

} // namespace gdi

#endif
