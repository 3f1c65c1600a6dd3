/*
 * Freeing one object after another instead of one inside another: an array
 * of arrays of arrays, or a chain of class instances each holding the next,
 * would otherwise free itself by recursion as deep as the chain is long. An
 * object handed here while another is being freed waits for its turn; the
 * first one to arrive frees them all, in a loop. One queue per thread.
 */
#pragma once

namespace host {

void releaseInTurn(void* object, void (*destroy)(void*));

// A shared_ptr deleter that frees its object in turn.
template <typename T>
struct ReleaseInTurn {
    void operator()(T* object) const
    {
        releaseInTurn(object, [](void* p) { delete static_cast<T*>(p); });
    }
};

} // namespace host
