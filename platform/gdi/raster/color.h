/*
 * COLORREF to pixel. The high byte selects the form: even high bytes take the
 * low 24 bits as red, green, blue, except the high word 0x10FF (an index into
 * the bitmap's own colours, which a 32-bit surface has not: black); odd high
 * bytes take the low word as an index into the 20-colour default palette,
 * black from index 20 on. So 0xFFFFFFFF is black.
 */
#ifndef KANVO_PLATFORM_GDI_RASTER_COLOR_H
#define KANVO_PLATFORM_GDI_RASTER_COLOR_H

#include "platform/gdi/gdi.h"

namespace gdi {

// The pixel value (0x00RRGGBB) a colour reference paints.
uint32_t resolveColor(COLORREF color);

// The COLORREF (0x00BBGGRR) of a pixel.
inline COLORREF pixelToColorRef(uint32_t pixel)
{
    return (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
}

} // namespace gdi

#endif
