/*
 * The objects behind graphics handles: device contexts, bitmaps, pens,
 * brushes and fonts. Pens, brushes and fonts never change after creation, so
 * a call may read them without a lock once it holds a reference. A bitmap's
 * pixels belong to it alone; only the one context it is selected into draws
 * on them.
 *
 * The rules between objects (a selected object cannot be deleted, a bitmap
 * sits in one context) are kept by each object's own lock: selecting takes
 * the context's lock and then the object's, deleting takes the object's, so
 * a deletion either comes first (the object is marked deleted) or sees the
 * selection. Stock objects are never deleted, so they are neither locked nor
 * counted.
 */
#ifndef KANVO_PLATFORM_GDI_GDI_OBJECT_H
#define KANVO_PLATFORM_GDI_GDI_OBJECT_H

#include <atomic>
#include <cstdint>
#include <mutex>

namespace gdi {

enum class ObjectType : uint8_t { Any = 0, DeviceContext = 1, Bitmap = 2, Pen = 3, Brush = 4, Font = 5, Window = 6 };

struct GdiObject {
    explicit GdiObject(ObjectType t) : type(t) {}
    virtual ~GdiObject() = default;
    const ObjectType type;
    bool stock = false;        // shared by everyone, never freed (set before it gets a handle)
    mutable std::mutex mutex;  // the object's rules (and a context's own fields)
    mutable bool deleted = false; // its handle was freed (guarded by mutex)
    // Contexts holding it; raised under mutex, lowered by the context that
    // lets it go. Not kept for stock objects.
    mutable std::atomic<uint32_t> selectedCount{0};
};

} // namespace gdi

#endif
