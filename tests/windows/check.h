// The Windows checks' tally: one line per failed check, and the count that
// each program prints last and returns as its exit status.
#pragma once

#include <cstdio>

inline int checks = 0;
inline int failures = 0;

inline void check(bool holds, const char* what)
{
    ++checks;
    if (holds) return;
    std::printf("FAILED: %s\n", what);
    ++failures;
}

// The closing line; returns the exit status.
inline int reportChecks(const char* program)
{
    if (failures) std::printf("%s: %d of %d checks failed\n", program, failures, checks);
    else std::printf("%s: all %d checks hold\n", program, checks);
    return failures;
}
