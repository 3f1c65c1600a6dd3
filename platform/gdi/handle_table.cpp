// The handle table: slots with reuse counters behind one mutex.
#include "platform/gdi/handle_table.h"

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kTypeShift = 20;
constexpr uint32_t kReuseShift = 24;
constexpr size_t kMinFree = 1024;
} // namespace

uint32_t HandleTable::makeHandle(uint32_t index, ObjectType type, uint8_t reuse)
{
    return (index + 1) | uint32_t(type) << kTypeShift | uint32_t(reuse) << kReuseShift;
}

uint32_t HandleTable::add(std::shared_ptr<GdiObject> object)
{
    std::lock_guard lock(mutex_);
    uint32_t index;
    // Freed slots wait in a queue and the table grows while fewer than
    // kMinFree wait, so a stale handle meets its slot's reuse counter again
    // only after many thousands of other deletions.
    if (freeSlots_.size() >= kMinFree || (!freeSlots_.empty() && slots_.size() >= kMaxSlots)) {
        index = freeSlots_.front();
        freeSlots_.pop_front();
    } else {
        if (slots_.size() >= kMaxSlots) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    ObjectType type = object->type;
    slot.object = std::move(object);
    ++live_;
    return makeHandle(index, type, slot.reuse);
}

const HandleTable::Slot* HandleTable::slotOf(uint32_t handle) const
{
    uint32_t index = (handle & ((1u << kIndexBits) - 1)) - 1;
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (!slot.object || makeHandle(index, slot.object->type, slot.reuse) != handle) return nullptr;
    return &slot;
}

std::shared_ptr<GdiObject> HandleTable::find(uint32_t handle, ObjectType type) const
{
    {
        std::lock_guard lock(mutex_);
        const Slot* slot = slotOf(handle);
        if (slot && (type == ObjectType::Any || slot->object->type == type)) return slot->object;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool HandleTable::remove(uint32_t handle)
{
    std::shared_ptr<GdiObject> dying; // released outside the lock
    std::lock_guard lock(mutex_);
    const Slot* found = slotOf(handle);
    if (!found) return false;
    uint32_t index = uint32_t(found - slots_.data());
    Slot& slot = slots_[index];
    dying = std::move(slot.object);
    slot.object.reset();
    slot.reuse = uint8_t(slot.reuse == 255 ? 1 : slot.reuse + 1);
    freeSlots_.push_back(index);
    --live_;
    return true;
}

size_t HandleTable::liveCount() const
{
    std::lock_guard lock(mutex_);
    return live_;
}

HandleTable& handleTable()
{
    static HandleTable* table = new HandleTable; // never destroyed: handles may be used during exit
    return *table;
}

} // namespace gdi
