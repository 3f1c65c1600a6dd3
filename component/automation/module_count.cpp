/*
 * The module's counts of live objects and locks (module_count.h).
 */
#include "component/automation/module_count.h"

#include <atomic>

namespace kanvo {

namespace {
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};
} // namespace

void objectCreated() { ++liveObjects; }
void objectDestroyed() { --liveObjects; }

// An unlock without a lock is ignored rather than letting the count go
// negative and report the module unused while it is not.
void lockServer(bool lock)
{
    if (lock) {
        ++serverLocks;
        return;
    }
    long locks = serverLocks.load();
    while (locks > 0 && !serverLocks.compare_exchange_weak(locks, locks - 1)) {
    }
}

bool moduleInUse() { return liveObjects.load() != 0 || serverLocks.load() != 0; }

} // namespace kanvo
