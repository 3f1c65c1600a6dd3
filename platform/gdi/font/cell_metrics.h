/*
 * The platform's sizing rules for outline fonts, as plain arithmetic on a
 * face's design metrics: which pixels-per-em a CreateFont height asks for,
 * and the text metrics, underline and strike-out bars that follow. Every
 * value is the design value scaled by ppem / unitsPerEm and rounded on its
 * own, which is why ascent + descent can differ from the em height by more
 * than the internal leading suggests.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_CELL_METRICS_H
#define KANVO_PLATFORM_GDI_FONT_CELL_METRICS_H

#include "platform/gdi/font/font_engine.h"

#include <cstdint>

namespace font {

// A face's metrics in design units, read from its OS/2, hhea, post and head
// tables (or the nearest equivalents for faces without them).
struct DesignMetrics {
    int32_t unitsPerEm = 2048;
    int32_t winAscent = 0;         // above the baseline, positive
    int32_t winDescent = 0;        // below the baseline, positive
    int32_t lineGap = 0;           // what the line spacing adds beyond the cell
    int32_t avgCharWidth = 0;
    int32_t bboxXMin = 0, bboxYMin = 0, bboxXMax = 0, bboxYMax = 0;
    int32_t underlinePosition = 0; // top of the bar, negative below the baseline
    int32_t underlineThickness = 0;
    int32_t strikeoutPosition = 0; // top of the bar, above the baseline
    int32_t strikeoutSize = 0;
    int32_t weightClass = 400;
};

// The size a height of 0 stands for: a cell of 16 pixels.
inline constexpr int32_t kDefaultCellHeight = 16;
// Sizes beyond what a 16-bit request can reach are held here.
inline constexpr int32_t kMaxPixelsPerEm = 32767;

// v * ppem / unitsPerEm rounded half away from zero.
int64_t scaleDesign(int64_t v, int32_t ppem, int32_t unitsPerEm);

// Pixels per em for a CreateFont height: -height for a negative one; for a
// positive one (a cell height; 0 stands for kDefaultCellHeight) the rounded
// height * unitsPerEm / (winAscent + winDescent), or one less when the
// rounded cell of that size, (winAscent + winDescent) * ppem / unitsPerEm,
// is taller than the height; never below 1 or above kMaxPixelsPerEm.
int32_t pixelsPerEm(int32_t height, const DesignMetrics& design);

// Everything but the weight, which depends on synthesis.
TextMetrics scaledMetrics(const DesignMetrics& design, int32_t ppem);

// The bars span the whole text, [0, width); vertically they sit at the
// face's own positions and thicknesses, moved up if need be so that they
// stay inside the cell.
Bar underlineBar(const DesignMetrics& design, int32_t ppem, const TextMetrics& metrics, int32_t width);
Bar strikeOutBar(const DesignMetrics& design, int32_t ppem, const TextMetrics& metrics, int32_t width);

} // namespace font

#endif
