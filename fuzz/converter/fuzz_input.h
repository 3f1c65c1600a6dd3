// Shared by the converter's fuzz targets: the input goes to a file (the
// converter reads files by name) in a scratch folder, and is converted into a
// JPEG file beside it, which each successful run publishes anew. The folder
// is in memory where there is a tmpfs: the converter syncs what it publishes,
// and a disk would set the pace. Large pictures are the converter's own pixel
// limit to refuse: each target sets KANVO_MAX_PIXELS to 1 million (unless the
// environment gives one), which keeps runs within the fuzzer's time limit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/conversion.h"

namespace fuzz_converter {

inline char scratchDir[] = "/dev/shm/fuzz_kanvjpeg_XXXXXX";

inline std::string scratchFile(const char* name) { return std::string(scratchDir) + "/" + name; }

inline void removeScratchDir()
{
    unlink(scratchFile("in").c_str());
    unlink(scratchFile("out.jpg").c_str());
    rmdir(scratchDir);
}

// From LLVMFuzzerInitialize.
inline void prepare()
{
    setenv("KANVO_MAX_PIXELS", "1048576", 0);
    if (!mkdtemp(scratchDir)) {
        std::memcpy(scratchDir, "/tmp/fuzz_kanvjpeg_XXXXXX", sizeof "/tmp/fuzz_kanvjpeg_XXXXXX");
        if (!mkdtemp(scratchDir)) std::abort();
    }
    std::atexit(removeScratchDir);
}

inline void convertBytes(const uint8_t* data, size_t size)
{
    static const std::string input = scratchFile("in"), output = scratchFile("out.jpg");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    int32_t result = runConversion(input.c_str(), output.c_str());
    if (result != kConvertOk && result != kConvertFailed) std::abort();
}

} // namespace fuzz_converter
