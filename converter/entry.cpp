// The library's exported entry points, with C linkage and no decoration.
// Loading and unloading need no work of their own.
#include <cstdint>

#include "converter/conversion.h"
#include "kanvo/kanvo.h" // the declarations these definitions must match

#define KANVJPEG_EXPORT extern "C" __attribute__((visibility("default")))

// The low 32 bits of the product: no overflow check, by contract.
KANVJPEG_EXPORT int32_t MyFirstDLLFunction(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Converts "a56.bmp" to "a56.jpg" in the current directory; the arguments are
// ignored.
KANVJPEG_EXPORT int32_t testJPEG(int32_t, int32_t)
{
    return runConversion("a56.bmp", "a56.jpg");
}

KANVJPEG_EXPORT int32_t convertJPEG(const char* inputName, const char* outputName)
{
    return runConversion(inputName, outputName);
}
