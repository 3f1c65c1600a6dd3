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

#ifdef _WIN32
#include "platform/windows/wide_text.h"
inline std::wstring oleText(std::u16string_view text) { return systemText(text); }
// The other way: NUL-terminated OLECHAR text (null is the empty text).
inline std::u16string fromOleText(const OLECHAR* text) { return text ? kanvoText(text) : std::u16string(); }
#else
inline std::u16string oleText(std::u16string_view text) { return std::u16string(text); }
inline std::u16string fromOleText(const OLECHAR* text) { return text ? std::u16string(text) : std::u16string(); }
#endif
