/*
 * Fonts for the graphics stand-in: faces found by name through fontconfig,
 * sized by the platform's CreateFont height rules and rendered with FreeType.
 * Everything here is thread-safe; faces are cached by file, glyphs by face,
 * size and code, so making and deleting a font on every call is cheap.
 *
 * Text comes in as 8-bit bytes of the system code page (Windows-1252); each
 * byte's glyph is looked up by its Unicode code point.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_ENGINE_H
#define KANVO_PLATFORM_GDI_FONT_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace font {

// What CreateFontA was asked for.
struct FontRequest {
    int32_t height = 0;      // < 0: em height of -height pixels; > 0: cell height; 0: the default size
    int32_t weight = 0;      // 0 is regular (400)
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName;    // 8-bit code page text; unknown faces fall back to what "Arial" resolves to
};

struct TextMetrics {
    int32_t height = 0;           // ascent + descent: the cell height
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 400;
};

// One glyph's coverage, placed relative to the text's reference point (the top
// left of the cell): pixel (left + i, top + j) has coverage[j * pitch + i],
// 0 (none) to 255 (full).
struct GlyphMask {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    const uint8_t* coverage = nullptr;
};

// A solid bar (underline, strike-out) relative to the reference point;
// right and bottom excluded.
struct Bar {
    int32_t left, top, right, bottom;
};

class Font {
public:
    virtual ~Font() = default;
    virtual const TextMetrics& metrics() const = 0;
    // The face actually used, e.g. "Liberation Sans".
    virtual const std::string& familyName() const = 0;
    // Sum of the advance widths (no kerning) and the cell height; (0, 0) for
    // an empty text.
    virtual void measure(const uint8_t* text, size_t count, int32_t* cx, int32_t* cy) const = 0;
    // Calls glyph for every glyph with ink and bar for underline and
    // strike-out, in drawing order. Masks live only during the call. Ink is
    // kept to the cell's rows, 0 <= y < metrics().height, as the platform
    // clips glyphs to the font's ascent and descent.
    virtual void render(const uint8_t* text, size_t count, const std::function<void(const GlyphMask&)>& glyph,
                        const std::function<void(const Bar&)>& bar) const = 0;
    // The same, limited to clip (relative to the reference point, right and
    // bottom excluded): every mask and bar is cut to it, glyphs wholly
    // outside it cost nothing, and a glyph too large to cache comes as
    // several masks that together cover its part inside clip. Pass the surface's box here so that a huge
    // font costs no more than the pixels it can reach; the form above uses a
    // generous fixed box (kDefaultClip).
    virtual void render(const uint8_t* text, size_t count, const Bar& clip,
                        const std::function<void(const GlyphMask&)>& glyph,
                        const std::function<void(const Bar&)>& bar) const = 0;
};

// The box the unclipped render uses, relative to the reference point.
inline constexpr Bar kDefaultClip = {-16384, -16384, 16384, 16384};

// Resolves and sizes a font; never fails for a valid request (falls back to
// the "Arial" face). Returns nullptr only when no font at all is installed.
std::shared_ptr<const Font> openFont(const FontRequest& request);

} // namespace font

#endif
