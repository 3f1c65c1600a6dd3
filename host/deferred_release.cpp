// Freeing nested objects one after another.
#include "host/deferred_release.h"

#include <utility>
#include <vector>

namespace host {

void releaseInTurn(void* object, void (*destroy)(void*))
{
    // The queue's memory stays with the thread once grown: it is only as
    // large as the longest chain freed so far.
    thread_local std::vector<std::pair<void*, void (*)(void*)>> waiting;
    thread_local bool releasing = false;
    waiting.emplace_back(object, destroy);
    if (releasing) return;
    releasing = true;
    while (!waiting.empty()) {
        auto [next, free] = waiting.back();
        waiting.pop_back();
        free(next);
    }
    releasing = false;
}

} // namespace host
