/*
 * The built-in modules "gdi32" and "user32": the entry points the component
 * finds by name through its binding table.
 */
#include "platform/gdi/gdi.h"
#include "platform/loader/builtin_module.h"

namespace {

#define KANVO_ENTRY(name) BuiltinEntry{#name, reinterpret_cast<void*>(&name)}

const BuiltinEntry kGdi32Entries[] = {
    KANVO_ENTRY(CreateCompatibleDC), KANVO_ENTRY(SelectObject), KANVO_ENTRY(DeleteObject),
    KANVO_ENTRY(DeleteDC), KANVO_ENTRY(PatBlt), KANVO_ENTRY(MoveToEx), KANVO_ENTRY(LineTo),
    KANVO_ENTRY(CreatePen), KANVO_ENTRY(GetStockObject), KANVO_ENTRY(CreateSolidBrush), KANVO_ENTRY(Pie),
    KANVO_ENTRY(Arc), KANVO_ENTRY(Ellipse), KANVO_ENTRY(RoundRect), KANVO_ENTRY(Rectangle),
    KANVO_ENTRY(ExtFloodFill), KANVO_ENTRY(CreateFontA), KANVO_ENTRY(GetTextExtentPointA), KANVO_ENTRY(TextOutA),
    KANVO_ENTRY(SetBkMode), KANVO_ENTRY(SetTextColor), KANVO_ENTRY(SetBkColor),
};

const BuiltinEntry kUser32Entries[] = {
    KANVO_ENTRY(GetDesktopWindow),
    KANVO_ENTRY(GetDC),
    KANVO_ENTRY(ReleaseDC),
};

#undef KANVO_ENTRY

} // namespace

const BuiltinModule& gdi32Module()
{
    static const BuiltinModule module{"gdi32", kGdi32Entries};
    return module;
}

const BuiltinModule& user32Module()
{
    static const BuiltinModule module{"user32", kUser32Entries};
    return module;
}
