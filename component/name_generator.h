/*
 * The save's pseudo-random file numbers: 0 to 99,999,999, drawn as
 * floor(r x 1e8) for r in [0, 1). Each object has its own generator,
 * reseeded from the clock at every save; a process-wide counter goes into
 * each seed so two objects reseeded in the same clock tick still differ.
 */
#ifndef KANVO_COMPONENT_NAME_GENERATOR_H
#define KANVO_COMPONENT_NAME_GENERATOR_H

#include <cstdint>
#include <initializer_list>
#include <random>

namespace kanvo {

class NameGenerator {
public:
    NameGenerator() { reseedFromClock(); }
    void reseedFromClock();
    // The next value r of the generator, 0 <= r < 1.
    double next();
    // floor(next() x 100,000,000), or the next of the numbers queued for
    // tests.
    uint32_t nextFileNumber();

private:
    std::mt19937_64 engine_{0};
};

// For tests: the next file numbers that any generator in the process hands
// out, in this order, before drawing its own again.
void queueFileNumbersForTests(std::initializer_list<uint32_t> numbers);

} // namespace kanvo

#endif
