/*
 * Clock-seeded file numbers for the save's temporary and log names.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <unistd.h>

#include "component/name_generator.h"

namespace kanvo {
namespace {

std::atomic<uint64_t> seedCounter{0};

} // namespace

void NameGenerator::reseedFromClock()
{
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t counter = seedCounter.fetch_add(1, std::memory_order_relaxed);
    std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(counter),
                       static_cast<uint32_t>(getpid())};
    engine_.seed(seed);
}

double NameGenerator::next()
{
    // 53 random bits make every double in [0, 1) of that step.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

uint32_t NameGenerator::nextFileNumber()
{
    return static_cast<uint32_t>(std::floor(next() * 100000000.0));
}

} // namespace kanvo
