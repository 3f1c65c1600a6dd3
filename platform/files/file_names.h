/*
 * Small pieces the files helpers share.
 */
#pragma once

#include <cstdint>
#include <string>

namespace files {

// The folder part of a path, final '/' included; empty for a bare name.
std::string folderOf(const std::string& path);

// Bits for a temporary name: from the system's random source, else from the
// clock, the process and a counter (an exclusive create settles the rest).
uint64_t randomBits();

} // namespace files
