/*
 * The save's pseudo-random file numbers: 0 to 99,999,999, drawn as
 * floor(r x 1e8) for r in [0, 1). Each object has its own generator,
 * reseeded from the clock at every save; a process-wide counter goes into
 * each seed so two objects reseeded in the same clock tick still differ.
 */
#ifndef KANVO_COMPONENT_NAME_GENERATOR_H
#define KANVO_COMPONENT_NAME_GENERATOR_H

#include <cstdint>
#include <random>

namespace kanvo {

class NameGenerator {
public:
    NameGenerator() { reseedFromClock(); }
    void reseedFromClock();
    // The next value r of the generator, 0 <= r < 1.
    double next();
    // floor(next() x 100,000,000).
    uint32_t nextFileNumber();

private:
    std::mt19937_64 engine_{0};
};

} // namespace kanvo

#endif
