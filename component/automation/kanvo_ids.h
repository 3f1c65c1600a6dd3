/*
 * Kanvo's identifiers: the type library, the class and its two dual
 * interfaces (_ctlKanvo2, the class's default, extends _ctlKanvo), exported
 * with C linkage so hosts can take them from the library. Their values, the
 * programmatic name and the type library's version are the public header's
 * (include/kanvo/kanvo.h).
 */
#pragma once

#include "platform/automation/automation.h"

namespace kanvo {

inline constexpr char kProgId[] = KANVO_PROGID; // library name, a dot, class name
inline constexpr WORD kTypeLibMajor = KANVO_TYPELIB_MAJOR;
inline constexpr WORD kTypeLibMinor = KANVO_TYPELIB_MINOR;
inline constexpr LCID kTypeLibLocale = KANVO_TYPELIB_LCID;

static_assert(sizeof(kProgId) == sizeof("Kanvo.ctlKanvo"), "the programmatic name is Kanvo.ctlKanvo");

} // namespace kanvo
