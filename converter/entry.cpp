// The library's exported entry points, with C linkage and no decoration;
// __stdcall on 32-bit Windows.
// Loading and unloading need no work of their own.
#include <cstdint>

#include "converter/conversion.h"
#include "kanvo/kanvo.h" // the declarations these definitions must match

// The low 32 bits of the product: no overflow check, by contract.
KANVO_API int32_t KANVO_STDCALL MyFirstDLLFunction(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Converts "a56.bmp" to "a56.jpg" in the current directory; the arguments are
// ignored.
KANVO_API int32_t KANVO_STDCALL testJPEG(int32_t, int32_t)
{
    return runConversion("a56.bmp", "a56.jpg");
}

KANVO_API int32_t KANVO_STDCALL convertJPEG(const char* inputName, const char* outputName)
{
    return runConversion(inputName, outputName);
}

// convertJPEG at a quality of 1 to 100; at 75 the same file as convertJPEG.
// Any other quality fails (1) without opening either file.
KANVO_API int32_t KANVO_STDCALL convertJPEGQuality(const char* inputName, const char* outputName, int32_t quality)
{
    return runConversion(inputName, outputName, quality);
}
