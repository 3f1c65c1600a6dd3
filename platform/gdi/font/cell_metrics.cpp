/*
 * Sizing rules: CreateFont heights to pixels per em, and the scaled metrics
 * and bars of a face at that size.
 */
#include "platform/gdi/font/cell_metrics.h"

#include <algorithm>

namespace font {

int64_t scaleDesign(int64_t v, int32_t ppem, int32_t unitsPerEm)
{
    if (unitsPerEm <= 0) return 0;
    const int64_t num = v * ppem * 2;
    const int64_t den = int64_t{unitsPerEm} * 2;
    return num >= 0 ? (num + unitsPerEm) / den : -((-num + unitsPerEm) / den);
}

int32_t pixelsPerEm(int32_t height, const DesignMetrics& design)
{
    int64_t ppem;
    if (height < 0) {
        ppem = -int64_t{height};
    } else {
        const int64_t cell = height == 0 ? kDefaultCellHeight : height;
        int64_t designCell = int64_t{design.winAscent} + design.winDescent;
        if (designCell <= 0) designCell = design.unitsPerEm;
        ppem = (2 * cell * design.unitsPerEm + designCell) / (2 * designCell);
        // The rounding may overshoot: a size whose own cell is taller than
        // the height asked for gives way to the size below it.
        if ((2 * designCell * ppem + design.unitsPerEm) / (2 * int64_t{design.unitsPerEm}) > cell) --ppem;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(ppem, 1, kMaxPixelsPerEm));
}

namespace {

int32_t scaled(int64_t v, int32_t ppem, const DesignMetrics& design)
{
    return static_cast<int32_t>(scaleDesign(v, ppem, design.unitsPerEm));
}

// A bar of the given design top and thickness, kept inside [0, height).
Bar cellBar(const DesignMetrics& design, int32_t ppem, const TextMetrics& metrics, int32_t width, int32_t top,
            int32_t thickness)
{
    int32_t barTop = metrics.ascent - scaled(top, ppem, design);
    int32_t barHeight = std::max(1, scaled(thickness, ppem, design));
    barHeight = std::min(barHeight, std::max(1, metrics.height));
    barTop = std::clamp(barTop, 0, std::max(0, metrics.height - barHeight));
    return Bar{0, barTop, std::max(0, width), barTop + barHeight};
}

} // namespace

TextMetrics scaledMetrics(const DesignMetrics& design, int32_t ppem)
{
    TextMetrics m;
    m.ascent = scaled(design.winAscent, ppem, design);
    m.descent = scaled(design.winDescent, ppem, design);
    m.height = m.ascent + m.descent;
    m.internalLeading =
        std::max(0, scaled(int64_t{design.winAscent} + design.winDescent - design.unitsPerEm, ppem, design));
    m.externalLeading = std::max(0, scaled(design.lineGap, ppem, design));
    m.aveCharWidth = scaled(design.avgCharWidth, ppem, design);
    m.maxCharWidth = scaled(int64_t{design.bboxXMax} - design.bboxXMin, ppem, design);
    m.weight = design.weightClass;
    return m;
}

Bar underlineBar(const DesignMetrics& design, int32_t ppem, const TextMetrics& metrics, int32_t width)
{
    return cellBar(design, ppem, metrics, width, design.underlinePosition, design.underlineThickness);
}

Bar strikeOutBar(const DesignMetrics& design, int32_t ppem, const TextMetrics& metrics, int32_t width)
{
    return cellBar(design, ppem, metrics, width, design.strikeoutPosition, design.strikeoutSize);
}

} // namespace font
