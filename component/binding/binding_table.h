/*
 * The binding table: every call that a method of ctlKanvo makes into an
 * outside library goes through one of these entries. An entry holds the
 * library's name as the table writes it, the entry point's name and a cell
 * for the address, empty until the entry's first call in the process. Two
 * threads may fill a cell at once; both store the same address.
 *
 * callEntry resolves the entry (raising the automation error and throwing
 * BindingFailure when the library or the entry point cannot be found), calls
 * it, and records the thread's last library error right after the call.
 * Methods catch BindingFailure at their edge (see component/method_guard.h)
 * and return its code; no exception leaves the component.
 */
#ifndef KANVO_COMPONENT_BINDING_BINDING_TABLE_H
#define KANVO_COMPONENT_BINDING_BINDING_TABLE_H

#include <atomic>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/automation/automation.h"
#include "platform/loader/library_loader.h"

namespace binding {

// Thrown after the error information is set; carries the failing code.
struct BindingFailure {
    HRESULT code;
};

class EntryCell {
public:
    constexpr EntryCell(std::string_view library, std::string_view entry) : library_(library), entry_(entry) {}
    EntryCell(const EntryCell&) = delete;
    EntryCell& operator=(const EntryCell&) = delete;

    std::string_view library() const { return library_; }
    std::string_view entry() const { return entry_; }
    bool builtin() const { return builtin_.load(std::memory_order_relaxed); }

    // The entry's address, loading and looking up at the first call;
    // throws BindingFailure when either fails.
    void* address()
    {
        void* known = cell_.load(std::memory_order_acquire);
        return known ? known : resolve();
    }

private:
    void* resolve();

    std::string_view library_;
    std::string_view entry_;
    std::atomic<bool> builtin_{false};
    std::atomic<void*> cell_{nullptr};
};

// An entry with the type of the function it names.
template <typename Fn>
class Entry : public EntryCell {
public:
    using EntryCell::EntryCell;
    Fn* function() { return reinterpret_cast<Fn*>(address()); }
};

// The result and parameter types of an entry's function type. On 32-bit
// Windows the system's functions are __stdcall, which is part of their type.
template <typename Fn>
struct Signature;
template <typename R, typename... P>
struct Signature<R(P...)> {
    using Result = R;
    template <typename... A>
    static R call(R (*function)(P...), A&&... arguments)
    {
        return function(static_cast<P>(std::forward<A>(arguments))...);
    }
};
#if defined(_WIN32) && !defined(_WIN64)
template <typename R, typename... P>
struct Signature<R __stdcall(P...)> {
    using Result = R;
    template <typename... A>
    static R call(R(__stdcall* function)(P...), A&&... arguments)
    {
        return function(static_cast<P>(std::forward<A>(arguments))...);
    }
};
#endif

// Calls an entry with the arguments converted to its parameter types.
template <typename Fn, typename... A>
typename Signature<Fn>::Result callEntry(Entry<Fn>& entry, A&&... arguments)
{
    using R = typename Signature<Fn>::Result;
    Fn* function = entry.function();
    bool builtin = entry.builtin();
    loader::beforeCall(builtin);
    if constexpr (std::is_void_v<R>) {
        Signature<Fn>::call(function, std::forward<A>(arguments)...);
        loader::afterCall(builtin);
    } else {
        R result = Signature<Fn>::call(function, std::forward<A>(arguments)...);
        loader::afterCall(builtin);
        return result;
    }
}

} // namespace binding

#endif
