/*
 * The entries of the binding table, one per (library, entry point), with the
 * library names as the table writes them. Each is a process-wide cell,
 * filled at its first call (binding_table.h).
 */
#ifndef KANVO_COMPONENT_BINDING_ENTRIES_H
#define KANVO_COMPONENT_BINDING_ENTRIES_H

#include <cstdint>

#include "component/binding/binding_table.h"
#include "platform/automation/automation.h"
#include "platform/gdi/gdi.h"

namespace binding {

namespace user32 {
inline Entry<decltype(::GetDesktopWindow)> GetDesktopWindow{"user32", "GetDesktopWindow"};
inline Entry<decltype(::GetDC)> GetDC{"user32", "GetDC"};
inline Entry<decltype(::ReleaseDC)> ReleaseDC{"user32", "ReleaseDC"};
} // namespace user32

namespace gdi32 {
inline Entry<decltype(::CreateCompatibleDC)> CreateCompatibleDC{"gdi32", "CreateCompatibleDC"};
inline Entry<decltype(::DeleteDC)> DeleteDC{"gdi32", "DeleteDC"};
inline Entry<decltype(::SelectObject)> SelectObject{"gdi32", "SelectObject"};
inline Entry<decltype(::DeleteObject)> DeleteObject{"gdi32", "DeleteObject"};
inline Entry<decltype(::GetStockObject)> GetStockObject{"gdi32", "GetStockObject"};
inline Entry<decltype(::CreatePen)> CreatePen{"gdi32", "CreatePen"};
inline Entry<decltype(::CreateSolidBrush)> CreateSolidBrush{"gdi32", "CreateSolidBrush"};
inline Entry<decltype(::CreateFontA)> CreateFontA{"gdi32", "CreateFontA"};
inline Entry<decltype(::MoveToEx)> MoveToEx{"gdi32", "MoveToEx"};
inline Entry<decltype(::LineTo)> LineTo{"gdi32", "LineTo"};
inline Entry<decltype(::Rectangle)> Rectangle{"gdi32", "Rectangle"};
inline Entry<decltype(::Ellipse)> Ellipse{"gdi32", "Ellipse"};
inline Entry<decltype(::RoundRect)> RoundRect{"gdi32", "RoundRect"};
inline Entry<decltype(::Pie)> Pie{"gdi32", "Pie"};
inline Entry<decltype(::Arc)> Arc{"gdi32", "Arc"};
inline Entry<decltype(::ExtFloodFill)> ExtFloodFill{"gdi32", "ExtFloodFill"};
inline Entry<decltype(::PatBlt)> PatBlt{"gdi32", "PatBlt"};
inline Entry<decltype(::SetBkMode)> SetBkMode{"gdi32", "SetBkMode"};
inline Entry<decltype(::SetTextColor)> SetTextColor{"gdi32", "SetTextColor"};
inline Entry<decltype(::SetBkColor)> SetBkColor{"gdi32", "SetBkColor"};
inline Entry<decltype(::GetTextExtentPointA)> GetTextExtentPointA{"gdi32", "GetTextExtentPointA"};
inline Entry<decltype(::TextOutA)> TextOutA{"gdi32", "TextOutA"};
} // namespace gdi32

// The converter: BMP or GIF file in, JPEG file out; returns 243 or 1.
// The same at a JPEG quality of 1 to 100 (convertJPEG's is 75).
// The GIF writer: each BSTR holds 8-bit text, its prefix the byte count.
// Both types are the public header's, calling convention included.
using ConvertJpegFunction = decltype(::convertJPEG);
using ConvertJpegQualityFunction = decltype(::convertJPEGQuality);
using BmpToGifFunction = decltype(::BMPTOGIF);

namespace kanvjpeg {
inline Entry<ConvertJpegFunction> convertJPEG{"KANVjpeg.dll", "convertJPEG"};
inline Entry<ConvertJpegQualityFunction> convertJPEGQuality{"KANVjpeg.dll", "convertJPEGQuality"};
} // namespace kanvjpeg

namespace gifwrite {
inline Entry<BmpToGifFunction> BMPTOGIF{"GIFwrite.DLL", "BMPTOGIF"};
} // namespace gifwrite

} // namespace binding

#endif
