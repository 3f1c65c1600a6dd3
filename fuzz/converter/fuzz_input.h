// Shared by the converter's fuzz targets: the input goes to a temporary file
// (the converter reads files by name) and is converted to /dev/null. Large
// pictures are the converter's own pixel limit to refuse: each target sets
// KANVO_MAX_PIXELS to 1 million (unless the environment gives one), which
// keeps runs within the fuzzer's time limit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "converter/conversion.h"

namespace fuzz_converter {

inline void limitPixels() { setenv("KANVO_MAX_PIXELS", "1048576", 0); }

inline void convertBytes(const uint8_t* data, size_t size)
{
    static char path[] = "/tmp/fuzz-kanvjpeg-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    int32_t result = runConversion(path, "/dev/null");
    if (result != kConvertOk && result != kConvertFailed) std::abort();
}

} // namespace fuzz_converter
