// bmptogif INPUT.bmp OUTPUT.gif: the GIF writer from the command line. The
// names go to BMPTOGIF as it is called from the component, each in an
// automation string of 8-bit text whose length prefix is its byte count.
#include "platform/automation/automation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

BSTR byteString(const char* text) { return SysAllocStringByteLen(text, UINT(std::strlen(text))); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bmptogif INPUT.bmp OUTPUT.gif\n");
        return 1;
    }
    BSTR bmp = byteString(argv[1]);
    BSTR gif = byteString(argv[2]);
    errno = 0;
    const bool written = bmp && gif && BMPTOGIF(&bmp, &gif) == 1;
    const int err = bmp && gif ? errno : ENOMEM;
    SysFreeString(bmp);
    SysFreeString(gif);
    if (written) return 0;
    const char* why = err == EINVAL  ? "not a BMP file of a kind it reads (24-bit or 8-bit uncompressed)"
                      : err == EFBIG ? "picture too large (at most 65535 pixels a side, 100000000 in all)"
                                     : std::strerror(err);
    std::fprintf(stderr, "bmptogif: cannot convert %s to %s: %s\n", argv[1], argv[2], why);
    return 1;
}
