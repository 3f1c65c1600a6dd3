/*
 * Small pieces the files helpers share.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace files {

// The folder part of a path, final '/' included; empty for a bare name.
std::string folderOf(const std::string& path);

// Bits for a temporary name: from the system's random source, else from the
// clock, the process and a counter (an exclusive create settles the rest).
uint64_t randomBits();

// How many names an output's temporary draws before it gives up.
constexpr int kTemporaryNameDraws = 100;

// A fresh name for an output's temporary in folder: ".kanvo-<12 hex>.tmp".
inline std::string temporaryNameIn(const std::string& folder)
{
    char name[32];
    std::snprintf(name, sizeof name, ".kanvo-%012llx.tmp",
                  static_cast<unsigned long long>(randomBits() & 0xFFFFFFFFFFFFull));
    return folder + name;
}

} // namespace files
