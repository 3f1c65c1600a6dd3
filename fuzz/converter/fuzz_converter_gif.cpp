// Fuzz target: the converter on GIF input (first byte forced to "G").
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
    if (!input.empty()) input[0] = 'G';
    fuzz_converter::convertBytes(input.data(), input.size());
    return 0;
}
