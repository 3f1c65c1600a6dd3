// bmptogif INPUT.bmp OUTPUT.gif: the GIF writer from the command line. The
// names go to BMPTOGIF as it is called from the component, each in an
// automation string of 8-bit text whose length prefix is its byte count.
#include "platform/automation/automation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int32_t BMPTOGIF(BSTR* bmpName, BSTR* gifName);

namespace {

// A length-prefixed string of the given bytes with a two-byte terminator;
// the storage is 4-byte aligned so the text starts on a char16_t boundary.
class ByteString {
public:
    explicit ByteString(const char* text)
    {
        uint32_t length = uint32_t(std::strlen(text));
        storage_.assign((sizeof length + length + 2 + 3) / 4, 0);
        auto* bytes = reinterpret_cast<char*>(storage_.data());
        std::memcpy(bytes, &length, sizeof length);
        std::memcpy(bytes + sizeof length, text, length);
        bstr_ = reinterpret_cast<BSTR>(bytes + sizeof length);
    }
    BSTR* address() { return &bstr_; }

private:
    std::vector<uint32_t> storage_;
    BSTR bstr_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bmptogif INPUT.bmp OUTPUT.gif\n");
        return 1;
    }
    ByteString bmp(argv[1]), gif(argv[2]);
    errno = 0;
    if (BMPTOGIF(bmp.address(), gif.address()) == 1) return 0;
    const int err = errno;
    const char* why = err == EINVAL  ? "not a BMP file of a kind it reads (24-bit or 8-bit uncompressed)"
                      : err == EFBIG ? "picture too large (at most 65535 pixels a side, 100000000 in all)"
                                     : std::strerror(err);
    std::fprintf(stderr, "bmptogif: cannot convert %s to %s: %s\n", argv[1], argv[2], why);
    return 1;
}
