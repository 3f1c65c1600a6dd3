// Shared by the converter's fuzz targets: the input goes to a temporary file
// (the converter reads files by name) and is converted to /dev/null.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "converter/conversion.h"

namespace fuzz_converter {

// The declared size of a picture the fuzzer may convert: larger ones would
// only measure the compressor's patience or the fuzzer's memory limit.
constexpr uint64_t kMaxFuzzPixels = uint64_t(1) << 20;

inline void convertBytes(const uint8_t* data, size_t size)
{
    static char path[] = "/tmp/fuzz-kanvjpeg-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    int32_t result = runConversion(path, "/dev/null");
    if (result != kConvertOk && result != kConvertFailed) std::abort();
}

inline uint32_t le(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace fuzz_converter
