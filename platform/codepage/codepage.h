/*
 * The system's 8-bit code page, Windows-1252, in both directions. Every
 * 16-bit unit becomes exactly one byte and every byte one 16-bit unit, so
 * lengths never change across a conversion. What the code page cannot hold
 * becomes its default character '?'; the five bytes that 1252 leaves
 * undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the
 * same value, both ways, so they survive a round trip.
 *
 * On Windows the code page is the system's own (its ANSI code page, through
 * WideCharToMultiByte and back, platform/windows/codepage.cpp), the one its
 * 8-bit calls read; a double-byte code page there can change lengths.
 */
#ifndef KANVO_PLATFORM_CODEPAGE_H
#define KANVO_PLATFORM_CODEPAGE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

// The code page's default character, used for every unit it cannot hold.
inline constexpr char kDefaultChar = '?';

// One byte per 16-bit unit: a surrogate pair, which the code page cannot
// hold, gives two default characters.
std::string toAnsi(std::u16string_view text);

// One 16-bit unit per byte; every byte has a mapping.
std::u16string fromAnsi(std::string_view bytes);

// File names as the system's 8-bit file calls take them: UTF-8 on Linux
// (utf8.h), the code page above on Windows, where the system's ...A calls
// read names in it.
std::string toFileName(std::u16string_view text);
std::u16string fromFileName(std::string_view bytes);

// The Unicode code point of one byte.
char16_t unicodeOf(uint8_t byte);

// The byte for one 16-bit unit, or kDefaultChar when there is none.
char ansiOf(char16_t unit);

} // namespace codepage

#endif
