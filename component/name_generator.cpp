/*
 * Clock-seeded file numbers for the save's temporary and log names.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

#include "component/name_generator.h"
#include "platform/files/file_names.h"

namespace kanvo {
namespace {

std::atomic<uint64_t> seedCounter{0};

std::mutex queuedMutex;
std::deque<uint32_t> queuedNumbers;
std::atomic<bool> anyQueued{false};

bool takeQueued(uint32_t* number)
{
    if (!anyQueued.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(queuedMutex);
    if (queuedNumbers.empty()) return false;
    *number = queuedNumbers.front();
    queuedNumbers.pop_front();
    anyQueued = !queuedNumbers.empty();
    return true;
}

} // namespace

void NameGenerator::reseedFromClock()
{
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t counter = seedCounter.fetch_add(1, std::memory_order_relaxed);
    std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(counter),
                       files::processId()};
    engine_.seed(seed);
}

double NameGenerator::next()
{
    // 53 random bits make every double in [0, 1) of that step.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

uint32_t NameGenerator::nextFileNumber()
{
    uint32_t queued;
    if (takeQueued(&queued)) return queued;
    return static_cast<uint32_t>(std::floor(next() * 100000000.0));
}

void queueFileNumbersForTests(std::initializer_list<uint32_t> numbers)
{
    std::lock_guard<std::mutex> lock(queuedMutex);
    queuedNumbers.insert(queuedNumbers.end(), numbers.begin(), numbers.end());
    anyQueued = !queuedNumbers.empty();
}

} // namespace kanvo
