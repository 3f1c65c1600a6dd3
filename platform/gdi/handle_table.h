/*
 * The one table behind every graphics handle. A handle is a 32-bit value that
 * packs a slot index, the object's type and the slot's reuse counter, so a
 * handle whose object was deleted (stale), one made up or from elsewhere
 * (foreign) or one of another type fails the lookup instead of reaching the
 * wrong object. Slots hold shared pointers: an object a call is using stays
 * alive until that call ends, even if another thread deletes its handle.
 *
 * Layout: bits 0..19 slot index + 1, bits 20..23 type, bits 24..31 reuse
 * counter (1..255, never 0, so no handle is 0 or 0xFFFFFFFF).
 */
#ifndef KANVO_PLATFORM_GDI_HANDLE_TABLE_H
#define KANVO_PLATFORM_GDI_HANDLE_TABLE_H

#include "platform/gdi/gdi_object.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace gdi {

class HandleTable {
public:
    static constexpr uint32_t kMaxSlots = (1u << 20) - 1;

    // A new handle for object, or 0 with ERROR_NOT_ENOUGH_MEMORY set when
    // the table is full.
    uint32_t add(std::shared_ptr<GdiObject> object);
    // The live object of that handle and type (ObjectType::Any for any), or
    // null; sets the last error to ERROR_INVALID_HANDLE when null.
    std::shared_ptr<GdiObject> find(uint32_t handle, ObjectType type) const;
    // Frees the slot: the handle becomes stale. False when it was not live.
    bool remove(uint32_t handle);
    size_t liveCount() const;

    // One lock for object rules that span several objects (selection,
    // deletion); held only for bookkeeping, never while drawing.
    std::mutex& rulesLock() { return rulesMutex_; }

private:
    struct Slot {
        std::shared_ptr<GdiObject> object;
        uint8_t reuse = 1;
    };
    static uint32_t makeHandle(uint32_t index, ObjectType type, uint8_t reuse);
    const Slot* slotOf(uint32_t handle) const;

    mutable std::mutex mutex_;
    std::mutex rulesMutex_;
    std::vector<Slot> slots_;
    std::deque<uint32_t> freeSlots_;
    size_t live_ = 0;
};

HandleTable& handleTable();

// Typed lookups; each sets ERROR_INVALID_HANDLE on failure.
template <class T>
std::shared_ptr<T> findObject(uint32_t handle)
{
    return std::static_pointer_cast<T>(handleTable().find(handle, T::kType));
}

} // namespace gdi

#endif
