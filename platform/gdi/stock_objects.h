/*
 * The stock objects every context starts with or can ask for: brushes, pens,
 * fonts and the 1x1 default bitmap. They live for the whole process; deleting
 * one succeeds and does nothing.
 */
#ifndef KANVO_PLATFORM_GDI_STOCK_OBJECTS_H
#define KANVO_PLATFORM_GDI_STOCK_OBJECTS_H

#include "platform/gdi/gdi.h"

namespace gdi {

// The handle of stock object index, or 0 for an index that has none.
HGDIOBJ stockObject(int32_t index);
HBITMAP defaultBitmap();

} // namespace gdi

#endif
