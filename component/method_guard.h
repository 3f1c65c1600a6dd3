/*
 * The edge of every method: the body runs inside runMethod, which holds the
 * object's lock and turns what the body throws into the failing HRESULT the
 * caller gets. A binding failure has already set its error information;
 * running out of memory raises the runtime's "Out of memory". Nothing is
 * thrown across the interface. A null pointer where the interface asks for
 * an argument's address is refused with E_POINTER before the body runs
 * (anyNull).
 *
 * The lock: an object is meant for one thread at a time (the class is
 * registered apartment-threaded), but nothing makes a caller keep to that,
 * and two calls at once would race on the picture and the memory context.
 * So calls on one object queue up behind its lock, whether they come through
 * IDispatch::Invoke, the dual interface or C++: misuse is slow, never
 * unsafe. Objects have a lock each and share nothing, so calls on different
 * objects never wait for each other. No body calls another member, so the
 * lock is never taken twice by one thread.
 */
#ifndef KANVO_COMPONENT_METHOD_GUARD_H
#define KANVO_COMPONENT_METHOD_GUARD_H

#include <mutex>
#include <new>

#include "component/binding/binding_table.h"
#include "platform/automation/error_info.h"

namespace kanvo {

inline constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x800A0007); // 7 "Out of memory"
inline constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x800A0005); // 5, an argument out of its range
inline constexpr const char16_t* kInvalidCallText = u"Invalid procedure call or argument";

// True when any of the argument addresses is null.
template <typename... P>
bool anyNull(P*... pointers)
{
    return ((pointers == nullptr) || ...);
}

template <typename Body>
HRESULT runMethod(std::mutex& objectLock, Body&& body) noexcept
{
    try {
        const std::lock_guard hold(objectLock);
        return body();
    } catch (const binding::BindingFailure& failure) {
        return failure.code;
    } catch (const std::bad_alloc&) {
        return raiseError(kOutOfMemory, u"Out of memory");
    } catch (...) {
        return raiseError(E_UNEXPECTED, u"Unexpected failure");
    }
}

} // namespace kanvo

#endif
