// Hostile BMP files through BMPTOGIF. An input that starts with "BM" is the
// file itself; any other input fills in a valid header (size, depth,
// palette count, row order taken from its first bytes) followed by the rest
// as palette and pixels, so that a short run also reaches the quantiser,
// the dithering and the encoder. Whatever the file, the call must return 0
// or 1 without a fault; after 1 the GIF must decode with giflib to the size
// the header gave, after 0 no output may exist.
#include "platform/automation/automation.h"

#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int32_t BMPTOGIF(BSTR* bmpName, BSTR* gifName);

namespace {

class ByteString {
public:
    explicit ByteString(const std::string& text)
    {
        uint32_t length = uint32_t(text.size());
        storage_.assign((4 + text.size() + 2 + 3) / 4, 0);
        auto* bytes = reinterpret_cast<char*>(storage_.data());
        std::memcpy(bytes, &length, 4);
        std::memcpy(bytes + 4, text.data(), text.size());
        bstr_ = reinterpret_cast<BSTR>(bytes + 4);
    }
    BSTR* address() { return &bstr_; }

private:
    std::vector<uint32_t> storage_;
    BSTR bstr_;
};

// In memory where there is a tmpfs: the writer syncs what it publishes, and
// a disk would set the pace.
char scratchDir[] = "/dev/shm/fuzz_gifwriter_XXXXXX";

void removeScratchDir()
{
    unlink((std::string(scratchDir) + "/in.bmp").c_str());
    unlink((std::string(scratchDir) + "/out.gif").c_str());
    rmdir(scratchDir);
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

int32_t get32(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (bytes.size() < offset + 4) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[offset + i]) << (8 * i);
    return int32_t(v);
}

std::vector<uint8_t> bmpFrom(const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return std::vector<uint8_t>(data, data + size);
    uint8_t field[5] = {};
    std::memcpy(field, data, size < 5 ? size : 5);
    const int width = 1 + field[0] % 64, height = 1 + field[1] % 64;
    const uint16_t depths[] = {24, 8, 24, 8, 32, 4};
    const uint16_t depth = depths[field[2] % 6];
    const uint32_t colors = depth == 8 ? field[3] : 0; // 0 means all 256
    const uint32_t paletteBytes = depth == 8 ? (colors ? colors : 256) * 4 : 0;
    std::vector<uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 10, 54 + paletteBytes);
    put32(bytes, 14, 40);
    put32(bytes, 18, uint32_t(width));
    put32(bytes, 22, uint32_t(field[4] & 1 ? -height : height));
    bytes[26] = 1;
    bytes[28] = uint8_t(depth);
    put32(bytes, 46, colors);
    if (size > 5) bytes.insert(bytes.end(), data + 5, data + size);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!mkdtemp(scratchDir)) {
        std::memcpy(scratchDir, "/tmp/fuzz_gifwriter_XXXXXX", sizeof "/tmp/fuzz_gifwriter_XXXXXX");
        if (!mkdtemp(scratchDir)) abort();
    }
    std::atexit(removeScratchDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bmp = std::string(scratchDir) + "/in.bmp";
    const std::string gif = std::string(scratchDir) + "/out.gif";
    const std::vector<uint8_t> file = bmpFrom(data, size);
    FILE* out = std::fopen(bmp.c_str(), "wb");
    if (!out) abort();
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), out) != file.size()) abort();
    std::fclose(out);

    ByteString bmpName(bmp), gifName(gif);
    int32_t result = BMPTOGIF(bmpName.address(), gifName.address());
    if (result != 0 && result != 1) abort();
    if (result == 1) {
        int error = 0;
        GifFileType* decoded = DGifOpenFileName(gif.c_str(), &error);
        if (!decoded || DGifSlurp(decoded) != GIF_OK) abort();
        int32_t height = get32(file, 22);
        if (decoded->SWidth != get32(file, 18) || decoded->SHeight != (height < 0 ? -height : height)) abort();
        DGifCloseFile(decoded, &error);
        unlink(gif.c_str());
    } else if (access(gif.c_str(), F_OK) == 0) {
        abort(); // a failure left output behind
    }
    return 0;
}
