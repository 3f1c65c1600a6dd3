/*
 * The one crossing between Kanvo's UTF-16 text (char16_t, std::u16string)
 * and the system's (wchar_t, which is UTF-16 on Windows too): the same code
 * units, seen as the other type. Every conversion of the Windows adapters
 * goes through these.
 */
#pragma once

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

inline std::wstring systemText(std::u16string_view text)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string kanvoText(std::wstring_view text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// The same units without a copy, for text that outlives the view.
inline const wchar_t* systemChars(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

inline std::u16string_view kanvoView(const wchar_t* text, size_t length)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), length);
}
