// Long pixel runs with the widest stores the processor has.
#include "platform/gdi/raster/fill_pixels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KANVO_FILL_X86 1
#endif

namespace gdi {

namespace {

#if KANVO_FILL_X86
__attribute__((target("avx2"))) void fillAvx2(uint32_t* out, size_t count, uint32_t pixel)
{
    const __m256i v = _mm256_set1_epi32(int(pixel));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), v);
    }
    if (i + 8 <= count) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        i += 8;
    }
    // The tail as one store that ends at the run's end (count >= 16).
    if (i < count) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 8), v);
}

void fillSse2(uint32_t* out, size_t count, uint32_t pixel)
{
    const __m128i v = _mm_set1_epi32(int(pixel));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), v);
    }
    if (i + 4 <= count) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        i += 4;
    }
    if (i < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 4), v);
}

using FillFunction = void (*)(uint32_t*, size_t, uint32_t);

FillFunction chooseFill()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? fillAvx2 : fillSse2;
}
#endif

} // namespace

void fillLongRun(uint32_t* out, size_t count, uint32_t pixel)
{
#if KANVO_FILL_X86
    static const FillFunction fill = chooseFill();
    fill(out, count, pixel);
#else
    for (size_t i = 0; i < count; ++i) out[i] = pixel;
#endif
}

} // namespace gdi
