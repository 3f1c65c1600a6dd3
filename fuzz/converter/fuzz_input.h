// Shared by the converter's fuzz targets: the input goes to a temporary file
// (the converter reads files by name) and is converted into a scratch
// folder, in memory where there is a tmpfs. The output must be a file: the
// converter refuses a device, and publishes what it writes with a synced
// rename, which a disk would make the slowest part of a run.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/conversion.h"

namespace fuzz_converter {

// The declared size of a picture the fuzzer may convert: larger ones would
// only measure the compressor's patience or the fuzzer's memory limit.
constexpr uint64_t kMaxFuzzPixels = uint64_t(1) << 20;

// The scratch folder for the output, made once and removed at exit.
inline std::string& outputFolder()
{
    static std::string folder;
    return folder;
}

inline void removeOutputFolder()
{
    unlink((outputFolder() + "/out.jpg").c_str());
    rmdir(outputFolder().c_str());
}

inline void convertBytes(const uint8_t* data, size_t size)
{
    static char path[] = "/tmp/fuzz-kanvjpeg-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    static const std::string output = [] {
        char folder[] = "/dev/shm/fuzz-kanvjpeg-XXXXXX";
        char fallback[] = "/tmp/fuzz-kanvjpeg-XXXXXX";
        const char* made = mkdtemp(folder) ? folder : mkdtemp(fallback);
        if (!made) std::abort();
        outputFolder() = made;
        std::atexit(removeOutputFolder);
        return outputFolder() + "/out.jpg";
    }();
    int32_t result = runConversion(path, output.c_str());
    if (result != kConvertOk && result != kConvertFailed) std::abort();
}

inline uint32_t le(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace fuzz_converter
