// Reads a BMP file into 8-bit RGB pixels: uncompressed 24-bit and 8-bit
// colour-mapped pictures with an info header of 40 bytes or one of its longer
// successors, rows bottom-up or top-down. The file is outside input: every
// size is checked against the file's length before anything is allocated.
#pragma once

#include "gifwriter/images.h"

namespace gifwriter {

// A GIF screen holds at most 65535 pixels each way; the pixel count is bounded
// further so that one call cannot claim unbounded memory.
constexpr int kMaxSide = 65535;
constexpr uint64_t kMaxPixels = 100'000'000;

// Returns 0 on success, else an errno value: the one of the failed system call,
// EINVAL for a file that is not a BMP of a kind we read (or is damaged or
// truncated), EFBIG for a picture over the bounds above, ENOMEM when memory
// runs out. The file is closed before the call returns.
int readBmpFile(const char* path, RgbImage& out);

} // namespace gifwriter
