/*
 * Fuzz target for one picture decoder, chosen at build time: the input's
 * first bytes are replaced by that format's magic, then it is loaded from
 * memory. The allocator refuses pictures above 4 million pixels so that a
 * run stays within the fuzzer's memory limit; it hands out a fresh buffer
 * each time, which the sanitizer watches for overruns.
 */
#include "platform/picture/picture_memory.h"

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

constexpr int64_t kMaxFuzzPixels = 4 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    if (input.size() < sizeof kMagic) input.resize(sizeof kMagic);
    std::memcpy(input.data(), kMagic, sizeof kMagic);

    std::vector<uint32_t> pixels;
    picture::loadPictureMemory(input.data(), input.size(), [&](int32_t width, int32_t height, int32_t* stride) -> uint32_t* {
        if (int64_t(width) * height > kMaxFuzzPixels) return nullptr;
        pixels.resize(size_t(width) * size_t(height));
        *stride = width * 4;
        return pixels.data();
    });
    return 0;
}
