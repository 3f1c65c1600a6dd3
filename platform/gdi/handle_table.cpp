// The handle table: slots handed out by shards, stock lookups without a lock.
#include "platform/gdi/handle_table.h"

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kTypeShift = 20;
constexpr uint32_t kReuseShift = 24;
constexpr size_t kMinFree = 1024;
} // namespace

HandleTable::~HandleTable()
{
    for (auto& chunk : chunks_) delete[] chunk.load();
}

uint32_t HandleTable::makeHandle(uint32_t index, ObjectType type, uint8_t reuse)
{
    return (index + 1) | uint32_t(type) << kTypeShift | uint32_t(reuse) << kReuseShift;
}

// Threads take the shards other than the stock one in turn.
uint32_t HandleTable::homeShard()
{
    static std::atomic<uint32_t> next{0};
    thread_local const uint32_t shard = next.fetch_add(1, std::memory_order_relaxed) % kStockShard;
    return shard;
}

HandleTable::Slot* HandleTable::slotAt(uint32_t index) const
{
    Slot* chunk = chunks_[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk ? &chunk[index % kChunkSlots] : nullptr;
}

// The slot at index, making its chunk if no shard has yet.
HandleTable::Slot* HandleTable::makeSlot(uint32_t index)
{
    std::atomic<Slot*>& chunk = chunks_[index / kChunkSlots];
    Slot* made = chunk.load(std::memory_order_acquire);
    if (!made) {
        Slot* fresh = new Slot[kChunkSlots];
        if (chunk.compare_exchange_strong(made, fresh, std::memory_order_acq_rel))
            made = fresh;
        else
            delete[] fresh; // another shard made it first
    }
    return &made[index % kChunkSlots];
}

// Shard s holds the slot indexes s, s + kShards, s + 2 kShards, ...
uint32_t HandleTable::addIn(Shard& shard, uint32_t shardIndex, std::shared_ptr<GdiObject>& object)
{
    std::lock_guard lock(shard.mutex);
    const bool full = shardIndex + shard.made * kShards >= kMaxSlots;
    uint32_t index;
    // Freed slots wait in a queue and the shard grows while fewer than
    // kMinFree wait, so a stale handle meets its slot's reuse counter again
    // only after many thousands of other deletions.
    if (shard.freeSlots.size() >= kMinFree || (!shard.freeSlots.empty() && full)) {
        index = shard.freeSlots.front();
        shard.freeSlots.pop_front();
    } else {
        if (full) return 0;
        index = shardIndex + shard.made * kShards;
        ++shard.made;
    }
    Slot& slot = *makeSlot(index);
    const uint32_t handle = makeHandle(index, object->type, slot.reuse);
    slot.object = std::move(object);
    slot.handle.store(handle, std::memory_order_release);
    live_.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

uint32_t HandleTable::add(std::shared_ptr<GdiObject> object)
{
    if (object->stock) {
        if (uint32_t handle = addIn(shards_[kStockShard], kStockShard, object)) return handle;
    } else {
        const uint32_t home = homeShard();
        // Another shard only when the home shard is full.
        for (uint32_t i = 0; i < kStockShard; ++i) {
            const uint32_t s = (home + i) % kStockShard;
            if (uint32_t handle = addIn(shards_[s], s, object)) return handle;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

std::shared_ptr<GdiObject> HandleTable::find(uint32_t handle, ObjectType type) const
{
    const uint32_t index = (handle & ((1u << kIndexBits) - 1)) - 1;
    if (index < kMaxSlots && (type == ObjectType::Any || uint32_t(type) == (handle >> kTypeShift & 0xF))) {
        if (const Slot* slot = slotAt(index)) {
            if (index % kShards == kStockShard) {
                // A stock slot's object is set before its handle and stays.
                if (slot->handle.load(std::memory_order_acquire) == handle) return slot->object;
            } else {
                std::lock_guard lock(shards_[index % kShards].mutex);
                if (slot->handle.load(std::memory_order_relaxed) == handle) return slot->object;
            }
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool HandleTable::remove(uint32_t handle)
{
    const uint32_t index = (handle & ((1u << kIndexBits) - 1)) - 1;
    if (index >= kMaxSlots || index % kShards == kStockShard) return false; // stock objects stay
    Slot* slot = slotAt(index);
    if (!slot) return false;
    std::shared_ptr<GdiObject> dying; // released outside the lock
    Shard& shard = shards_[index % kShards];
    std::lock_guard lock(shard.mutex);
    if (slot->handle.load(std::memory_order_relaxed) != handle) return false;
    slot->handle.store(0, std::memory_order_relaxed);
    dying = std::move(slot->object);
    slot->object.reset();
    slot->reuse = uint8_t(slot->reuse == 255 ? 1 : slot->reuse + 1);
    shard.freeSlots.push_back(index);
    live_.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

HandleTable& handleTable()
{
    static HandleTable* table = new HandleTable; // never destroyed: handles may be used during exit
    return *table;
}

} // namespace gdi
