/*
 * Fuzz target for one picture decoder, chosen at build time: the input's
 * first bytes are replaced by that format's magic, then it is loaded from
 * memory. Each load gets a fresh buffer, which the sanitizer watches for
 * overruns, filled with a value no decoded pixel has (its fourth byte set):
 * a load that succeeds must have written every pixel.
 *
 * Large pictures are the loader's own pixel limit to refuse: the target sets
 * KANVO_MAX_PIXELS to 4 million (unless the environment gives one), which
 * keeps each run within the fuzzer's memory and time limits.
 */
#include "platform/picture/picture_memory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#if defined(KANVO_FUZZ_FORMAT_bmp)
const unsigned char kMagic[] = {'B', 'M'};
#elif defined(KANVO_FUZZ_FORMAT_gif)
const unsigned char kMagic[] = {'G', 'I', 'F', '8', '9', 'a'};
#elif defined(KANVO_FUZZ_FORMAT_jpeg)
const unsigned char kMagic[] = {0xFF, 0xD8};
#elif defined(KANVO_FUZZ_FORMAT_png)
const unsigned char kMagic[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
#else
#error "choose a format"
#endif

constexpr uint32_t kUnwritten = 0xFF000000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KANVO_MAX_PIXELS", "4000000", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    if (input.size() < sizeof kMagic) input.resize(sizeof kMagic);
    std::memcpy(input.data(), kMagic, sizeof kMagic);

    std::vector<uint32_t> pixels;
    picture::LoadStatus status =
        picture::loadPictureMemory(input.data(), input.size(), [&](int32_t width, int32_t height, int32_t* stride) {
            pixels.assign(size_t(width) * size_t(height), kUnwritten);
            *stride = width * 4;
            return pixels.data();
        });
    if (status == picture::LoadStatus::ok) {
        for (uint32_t pixel : pixels) {
            if (pixel >> 24) std::abort(); // a pixel the decoder never wrote
        }
    }
    return 0;
}
