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
 *
 * Slots are handed out by shards, each with its own lock and free queue; a
 * thread makes its objects in a shard of its own, so threads making, finding
 * and deleting their objects at once do not meet. Stock objects, which every
 * thread uses and which never go away, have a shard of their own that
 * lookups read without a lock: a slot there publishes its handle in an
 * atomic after its object and never changes again. Slots live in fixed
 * chunks that never move or go away.
 */
#ifndef KANVO_PLATFORM_GDI_HANDLE_TABLE_H
#define KANVO_PLATFORM_GDI_HANDLE_TABLE_H

#include "platform/gdi/gdi_object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace gdi {

class HandleTable {
public:
    static constexpr uint32_t kMaxSlots = (1u << 20) - 1;

    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable();

    // A new handle for object, or 0 with ERROR_NOT_ENOUGH_MEMORY set when
    // the table is full.
    uint32_t add(std::shared_ptr<GdiObject> object);
    // The live object of that handle and type (ObjectType::Any for any), or
    // null; sets the last error to ERROR_INVALID_HANDLE when null.
    std::shared_ptr<GdiObject> find(uint32_t handle, ObjectType type) const;
    // Frees the slot: the handle becomes stale. False when it was not live.
    bool remove(uint32_t handle);
    size_t liveCount() const { return live_.load(std::memory_order_relaxed); }

private:
    static constexpr uint32_t kShards = 16;
    static constexpr uint32_t kStockShard = kShards - 1;
    static constexpr uint32_t kChunkSlots = 4096;
    static constexpr uint32_t kChunks = (kMaxSlots + kChunkSlots - 1) / kChunkSlots;

    struct Slot {
        // The live handle, 0 while free; written under the shard lock.
        std::atomic<uint32_t> handle{0};
        std::shared_ptr<GdiObject> object; // guarded by the shard lock (stock: set once)
        uint8_t reuse = 1;                 // guarded by the shard lock
    };
    struct alignas(64) Shard {
        std::mutex mutex;
        std::deque<uint32_t> freeSlots;
        uint32_t made = 0; // slots of this shard handed out so far
    };

    static uint32_t makeHandle(uint32_t index, ObjectType type, uint8_t reuse);
    static uint32_t homeShard();
    uint32_t addIn(Shard& shard, uint32_t shardIndex, std::shared_ptr<GdiObject>& object);
    Slot* slotAt(uint32_t index) const;
    Slot* makeSlot(uint32_t index);

    mutable std::array<Shard, kShards> shards_;
    std::array<std::atomic<Slot*>, kChunks> chunks_{};
    std::atomic<size_t> live_{0};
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
