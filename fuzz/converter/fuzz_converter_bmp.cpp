// Fuzz target: the converter on BMP input (first byte forced to "B").
#include <vector>

#include "fuzz/converter/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_converter::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    if (!input.empty()) input[0] = 'B';
    fuzz_converter::convertBytes(input.data(), input.size());
    return 0;
}
