/*
 * The objects behind graphics handles: device contexts, bitmaps, pens,
 * brushes and fonts. Pens, brushes and fonts never change after creation, so
 * a call may read them without a lock once it holds a reference. A bitmap's
 * pixels belong to it alone; only the one context it is selected into draws
 * on them.
 */
#ifndef KANVO_PLATFORM_GDI_GDI_OBJECT_H
#define KANVO_PLATFORM_GDI_GDI_OBJECT_H

#include <cstdint>

namespace gdi {

enum class ObjectType : uint8_t { Any = 0, DeviceContext = 1, Bitmap = 2, Pen = 3, Brush = 4, Font = 5, Window = 6 };

struct GdiObject {
    explicit GdiObject(ObjectType t) : type(t) {}
    virtual ~GdiObject() = default;
    const ObjectType type;
    bool stock = false;        // shared by everyone, never freed
    mutable uint32_t selectedCount = 0; // contexts holding it (guarded by the rules lock)
};

} // namespace gdi

#endif
