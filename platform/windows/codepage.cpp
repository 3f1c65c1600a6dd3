/*
 * platform/codepage/codepage.h on Windows: the system's ANSI code page, the
 * one its 8-bit calls (TextOutA, CreateFileA) read, through
 * WideCharToMultiByte and MultiByteToWideChar. What the code page cannot
 * hold becomes '?', never a look-alike (no best-fit mapping). File names
 * are in the same code page.
 */
#include "platform/codepage/codepage.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace codepage {

std::string toAnsi(std::u16string_view text)
{
    if (text.empty()) return {};
    const wchar_t* units = systemChars(text);
    const int count = static_cast<int>(text.size());
    const char fallback[2] = {kDefaultChar, '\0'};
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0, fallback, nullptr);
    std::string bytes(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, bytes.data(), length, fallback, nullptr);
    return bytes;
}

std::u16string fromAnsi(std::string_view bytes)
{
    if (bytes.empty()) return {};
    const int count = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
    std::wstring units(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, units.data(), length);
    return kanvoText(units);
}

char16_t unicodeOf(uint8_t byte)
{
    const char one = static_cast<char>(byte);
    std::u16string unit = fromAnsi(std::string_view(&one, 1));
    return unit.size() == 1 ? unit[0] : char16_t(kDefaultChar);
}

char ansiOf(char16_t unit)
{
    std::string byte = toAnsi(std::u16string_view(&unit, 1));
    return byte.size() == 1 ? byte[0] : kDefaultChar;
}

std::string toFileName(std::u16string_view text) { return toAnsi(text); }

std::u16string fromFileName(std::string_view bytes) { return fromAnsi(bytes); }

} // namespace codepage
