// Fuzz target: the converter on GIF input (first byte forced to "G").
#include <vector>

#include "fuzz/converter/fuzz_input.h"

namespace {

// The first image's declared size, found by the reader's own block walk;
// 0 when there is none.
uint64_t firstImagePixels(const std::vector<uint8_t>& b)
{
    if (b.size() < 13) return 0;
    size_t at = 13;
    if (b[10] & 0x80) at += size_t(3) * (size_t(2) << (b[10] & 7));
    while (at < b.size()) {
        uint8_t block = b[at++];
        if (block == ';') return 0;
        if (block == ',') {
            if (at + 9 > b.size()) return 0;
            return uint64_t(fuzz_converter::le(&b[at + 4], 2)) * fuzz_converter::le(&b[at + 6], 2);
        }
        if (block == '!') {
            ++at; // label
            while (at < b.size() && b[at] != 0) at += size_t(b[at]) + 1;
            ++at;
        }
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    if (!input.empty()) input[0] = 'G';
    if (firstImagePixels(input) > fuzz_converter::kMaxFuzzPixels) return 0;
    fuzz_converter::convertBytes(input.data(), input.size());
    return 0;
}
