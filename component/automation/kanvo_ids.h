/*
 * Kanvo's identifiers: the type library, the class and its two dual
 * interfaces, exported with C linkage so hosts can take them from the
 * library. _ctlKanvo2 extends _ctlKanvo and is the class's default.
 */
#pragma once

#include "platform/automation/automation.h"

extern "C" {
extern KANVO_EXPORT const GUID LIBID_Kanvo;     // {E4646FC0-BC39-11D1-A1D7-020000000000}
extern KANVO_EXPORT const CLSID CLSID_ctlKanvo; // {E4646FBF-BC39-11D1-A1D7-020000000000}
extern KANVO_EXPORT const IID IID__ctlKanvo;    // {E4646FBE-BC39-11D1-A1D7-020000000000}
extern KANVO_EXPORT const IID IID__ctlKanvo2;   // {02D37CBF-E320-4C2C-B192-BC9438360CB9}
}

namespace kanvo {

inline constexpr char kProgId[] = "Kanvo.ctlKanvo"; // library name, a dot, class name
inline constexpr WORD kTypeLibMajor = 1;
inline constexpr WORD kTypeLibMinor = 0;
inline constexpr LCID kTypeLibLocale = 0;

} // namespace kanvo
