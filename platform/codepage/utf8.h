/*
 * UTF-8, the system's encoding of file names, and back. Bytes that are not
 * valid UTF-8 map to the 16-bit units 0xDC80..0xDCFF and back to the same
 * bytes, so any name survives a round trip; another unpaired surrogate
 * becomes U+FFFD.
 */
#ifndef KANVO_PLATFORM_CODEPAGE_UTF8_H
#define KANVO_PLATFORM_CODEPAGE_UTF8_H

#include <string>
#include <string_view>

namespace codepage {

std::u16string fromUtf8(std::string_view bytes);
std::string toUtf8(std::u16string_view text);

} // namespace codepage

#endif
