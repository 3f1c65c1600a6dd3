/*
 * An array of variants as the dialect has it: up to 60 dimensions, each with
 * its own lower and upper bound (the script's own arrays start at 0; those
 * from automation objects may start elsewhere), the elements in SAFEARRAY
 * order (the first index varies fastest, so ReDim Preserve of the last
 * dimension keeps every element in place). An array made by Dim with sizes
 * is fixed: ReDim and Erase's release do not apply to it. While For Each
 * walks it or an element is passed by reference, it is locked: ReDim and
 * Erase fail with error 10.
 *
 * A dynamic array not yet dimensioned (Dim a()) has no dimensions at all;
 * UBound of it is error 9.
 */
#pragma once

#include "host/value.h"

#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct ArrayBound {
    int32_t lower = 0;
    int32_t upper = -1; // lower - 1 for an empty dimension
    int64_t count() const { return int64_t(upper) - lower + 1; }
};

class ScriptArray {
public:
    static constexpr size_t kMaxDimensions = 60;

    ScriptArray() = default;
    // The slots count against the page's memory while the array lives; a
    // copy is made with copy() only.
    ScriptArray(ScriptArray&& other) noexcept;
    ScriptArray& operator=(ScriptArray&& other) noexcept;
    ScriptArray(const ScriptArray&) = delete;
    ScriptArray& operator=(const ScriptArray&) = delete;
    ~ScriptArray();
    // Every element Empty. Throws ScriptError: 9 for more than 60 dimensions
    // or an upper bound below lower - 1, 7 when the elements would not fit
    // the page's memory.
    explicit ScriptArray(std::vector<ArrayBound> bounds);
    // One dimension from lower to lower + items.size() - 1.
    static ScriptArray vector(std::vector<Value> items, int32_t lower = 0);

    size_t dims() const { return bounds_.size(); }
    const std::vector<ArrayBound>& bounds() const { return bounds_; }
    // dim counts from 0; throws 9 when the array has no such dimension.
    int32_t lbound(size_t dim) const;
    int32_t ubound(size_t dim) const;
    size_t size() const { return elements_.size(); }
    // In SAFEARRAY order.
    const std::vector<Value>& elements() const { return elements_; }
    std::vector<Value>& elements() { return elements_; }

    // The element at one index per dimension; 9 for a wrong count or an
    // index out of its bounds.
    Value& at(std::span<const int32_t> indexes);
    const Value& at(std::span<const int32_t> indexes) const;
    // Offset of indexes in elements(), checked as at() checks them.
    size_t offsetOf(std::span<const int32_t> indexes) const;

    // ReDim: new bounds; with preserve only the last dimension may change
    // its upper bound (9 otherwise) and the elements that remain keep their
    // values. 10 for a fixed or locked array.
    void redim(std::vector<ArrayBound> bounds, bool preserve);
    // Erase: a fixed array's elements become Empty (10 while locked); a
    // dynamic one loses its dimensions.
    void erase();

    bool fixed() const { return fixed_; }
    void setFixed(bool fixed) { fixed_ = fixed; }
    bool locked() const { return locks_ > 0; }
    long lockCount() const { return locks_; }
    void lock() { ++locks_; }
    void unlock() { --locks_; }

    // lock() and unlock() belong to ArrayPin, which also holds a reference.
    // A copy for assignment: the same bounds and elements, neither fixed nor locked.
    ScriptArray copy() const;

private:
    std::vector<ArrayBound> bounds_;
    std::vector<Value> elements_;
    void chargeSlots(size_t count);

    bool fixed_ = false;
    int locks_ = 0;
    size_t charged_ = 0; // bytes of slots counted against the page's memory
};

} // namespace host
