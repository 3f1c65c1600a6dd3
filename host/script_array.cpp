// Arrays of variants: bounds, element offsets, ReDim and Erase.
#include "host/script_array.h"

#include "host/script_error.h"
#include "host/script_memory.h"

namespace host {
namespace {

// The element count of bounds, checked against the page's memory.
size_t elementCount(const std::vector<ArrayBound>& bounds)
{
    if (bounds.size() > ScriptArray::kMaxDimensions) throw scriptError(kErrSubscriptOutOfRange);
    if (bounds.empty()) return 0;
    uint64_t count = 1;
    const uint64_t limit = scriptMemoryLimit() / sizeof(Value);
    for (const ArrayBound& b : bounds) {
        if (b.count() < 0) throw scriptError(kErrSubscriptOutOfRange);
        count *= uint64_t(b.count());
        if (count > limit) throw scriptError(kErrOutOfMemory);
    }
    return size_t(count);
}

} // namespace

ScriptArray::ScriptArray(std::vector<ArrayBound> bounds)
{
    size_t count = elementCount(bounds);
    chargeSlots(count);
    bounds_ = std::move(bounds);
    elements_.resize(count);
}

ScriptArray::ScriptArray(ScriptArray&& other) noexcept
    : bounds_(std::move(other.bounds_)), elements_(std::move(other.elements_)), fixed_(other.fixed_),
      locks_(other.locks_), charged_(other.charged_)
{
    other.charged_ = 0;
}

ScriptArray& ScriptArray::operator=(ScriptArray&& other) noexcept
{
    if (this == &other) return *this;
    releaseScriptMemory(charged_);
    bounds_ = std::move(other.bounds_);
    elements_ = std::move(other.elements_);
    fixed_ = other.fixed_;
    locks_ = other.locks_;
    charged_ = other.charged_;
    other.charged_ = 0;
    return *this;
}

ScriptArray::~ScriptArray() { releaseScriptMemory(charged_); }

// Counts count slots (instead of what was counted before).
void ScriptArray::chargeSlots(size_t count)
{
    size_t bytes = count * sizeof(Value);
    if (bytes > charged_) chargeScriptMemory(bytes - charged_);
    else releaseScriptMemory(charged_ - bytes);
    charged_ = bytes;
}

ScriptArray ScriptArray::vector(std::vector<Value> items, int32_t lower)
{
    checkScriptMemory(items.size() * sizeof(Value));
    ScriptArray a;
    a.chargeSlots(items.size());
    a.bounds_.push_back({lower, int32_t(lower + int64_t(items.size()) - 1)});
    a.elements_ = std::move(items);
    return a;
}

int32_t ScriptArray::lbound(size_t dim) const
{
    if (dim >= bounds_.size()) throw scriptError(kErrSubscriptOutOfRange);
    return bounds_[dim].lower;
}

int32_t ScriptArray::ubound(size_t dim) const
{
    if (dim >= bounds_.size()) throw scriptError(kErrSubscriptOutOfRange);
    return bounds_[dim].upper;
}

size_t ScriptArray::offsetOf(std::span<const int32_t> indexes) const
{
    if (indexes.size() != bounds_.size()) throw scriptError(kErrSubscriptOutOfRange);
    size_t offset = 0, stride = 1;
    for (size_t d = 0; d < indexes.size(); ++d) {
        const ArrayBound& b = bounds_[d];
        if (indexes[d] < b.lower || indexes[d] > b.upper) throw scriptError(kErrSubscriptOutOfRange);
        offset += size_t(int64_t(indexes[d]) - b.lower) * stride;
        stride *= size_t(b.count());
    }
    return offset;
}

Value& ScriptArray::at(std::span<const int32_t> indexes) { return elements_[offsetOf(indexes)]; }

const Value& ScriptArray::at(std::span<const int32_t> indexes) const { return elements_[offsetOf(indexes)]; }

void ScriptArray::redim(std::vector<ArrayBound> bounds, bool preserve)
{
    if (fixed_ || locked()) throw scriptError(kErrArrayLocked);
    size_t count = elementCount(bounds);
    chargeSlots(count);
    if (preserve && !bounds_.empty()) {
        if (bounds.size() != bounds_.size()) throw scriptError(kErrSubscriptOutOfRange);
        for (size_t d = 0; d + 1 < bounds.size(); ++d)
            if (bounds[d].lower != bounds_[d].lower || bounds[d].upper != bounds_[d].upper)
                throw scriptError(kErrSubscriptOutOfRange);
        // The last dimension varies slowest: its elements are whole runs at the end.
        elements_.resize(count);
        bounds_ = std::move(bounds);
        return;
    }
    std::vector<Value> fresh(count);
    elements_.swap(fresh);
    bounds_ = std::move(bounds);
}

void ScriptArray::erase()
{
    if (locked()) throw scriptError(kErrArrayLocked);
    if (fixed_) {
        for (Value& v : elements_) v = Value();
        return;
    }
    bounds_.clear();
    elements_.clear();
    chargeSlots(0);
}

ScriptArray ScriptArray::copy() const
{
    ScriptArray a;
    a.chargeSlots(elements_.size());
    a.bounds_ = bounds_;
    a.elements_ = elements_;
    return a;
}

} // namespace host
