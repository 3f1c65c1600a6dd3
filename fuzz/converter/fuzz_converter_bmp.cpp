// Fuzz target: the converter on BMP input (first byte forced to "B").
#include <vector>

#include "fuzz/converter/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    if (!input.empty()) input[0] = 'B';
    if (input.size() >= 26) {
        uint32_t headerSize = fuzz_converter::le(&input[14], 4);
        uint64_t width = headerSize == 12 ? fuzz_converter::le(&input[18], 2) : fuzz_converter::le(&input[18], 4);
        uint64_t height = headerSize == 12 ? fuzz_converter::le(&input[20], 2) : fuzz_converter::le(&input[22], 4);
        if (width * height > fuzz_converter::kMaxFuzzPixels && width <= 65500 && height <= 65500) return 0;
    }
    fuzz_converter::convertBytes(input.data(), input.size());
    return 0;
}
