/*
 * Windows-1252 tables. Bytes 0x00-0x7F and 0xA0-0xFF are their own code
 * points (ASCII and Latin-1); only 0x80-0x9F need a table, and the way back
 * from the code points of that table is a small search.
 */
#include "platform/codepage/codepage.h"

#include <array>

namespace codepage {
namespace {

// 0x80-0x9F. The five undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

} // namespace

char16_t unicodeOf(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return kHighTable[byte - 0x80];
    return byte;
}

char ansiOf(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == unit) return static_cast<char>(0x80 + i);
    }
    return kDefaultChar;
}

std::string toAnsi(std::u16string_view text)
{
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = ansiOf(text[i]);
    return bytes;
}

std::u16string fromAnsi(std::string_view bytes)
{
    std::u16string text(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = unicodeOf(static_cast<uint8_t>(bytes[i]));
    return text;
}

} // namespace codepage
