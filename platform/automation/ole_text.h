/*
 * Kanvo's UTF-16 text (char16_t, std::u16string) as the automation
 * runtime's OLECHAR text and back: the same code units. On Linux OLECHAR is char16_t;
 * on Windows it is wchar_t, and the text crosses through
 * platform/windows/wide_text.h, the one place where it changes type.
 */
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/automation.h"

// oleText copies Kanvo's text as OLECHAR text; oleChars and oleView show
// the same units as the other type without a copy.
#ifdef _WIN32
#include "platform/windows/wide_text.h"
inline std::wstring oleText(std::u16string_view text) { return systemText(text); }
inline const OLECHAR* oleChars(std::u16string_view text) { return systemChars(text); }
inline std::u16string_view oleView(const OLECHAR* text, UINT length) { return kanvoView(text, size_t(length)); }
// NUL-terminated OLECHAR text (null is the empty text) as Kanvo's.
inline std::u16string fromOleText(const OLECHAR* text) { return text ? kanvoText(text) : std::u16string(); }
#else
inline std::u16string oleText(std::u16string_view text) { return std::u16string(text); }
inline const OLECHAR* oleChars(std::u16string_view text) { return text.data(); }
inline std::u16string_view oleView(const OLECHAR* text, UINT length) { return std::u16string_view(text, length); }
inline std::u16string fromOleText(const OLECHAR* text) { return text ? std::u16string(text) : std::u16string(); }
#endif
