// The pixel limit, read once from KANVO_MAX_PIXELS.
#include "platform/picture/pixel_limit.h"

#include <cstdlib>

namespace picture {

uint64_t parsePixelLimit(const char* text)
{
    if (!text) return kDefaultMaxPixels;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = unsigned(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return kDefaultMaxPixels;
        value = value * 10 + digit;
        digits = true;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (!digits || *p != '\0' || value == 0) return kDefaultMaxPixels;
    return value;
}

bool sizeWithinLimit(int64_t width, int64_t height, uint64_t limit)
{
    if (width < 1 || height < 1 || width > kMaxWidth || height > INT32_MAX) return false;
    // Both factors are below 2^31, so the product cannot overflow 64 bits.
    return uint64_t(width) * uint64_t(height) <= limit;
}

uint64_t maxPixels()
{
    // The environment is read at the first load only: a setting changed while
    // the process runs does not move the limit under requests in flight.
    static const uint64_t limit = parsePixelLimit(std::getenv("KANVO_MAX_PIXELS"));
    return limit;
}

} // namespace picture
