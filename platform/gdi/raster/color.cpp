// Colour references, including the palette forms of the high byte.
#include "platform/gdi/raster/color.h"

namespace gdi {

namespace {

// The default palette, as pixels.
constexpr uint32_t kDefaultPalette[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

} // namespace

uint32_t resolveColor(COLORREF color)
{
    if ((color >> 16) == 0x10FFu) return 0x000000;
    if (color & 0x01000000u) {
        uint32_t index = color & 0xFFFFu;
        return index < 20 ? kDefaultPalette[index] : 0x000000;
    }
    return (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}

} // namespace gdi
