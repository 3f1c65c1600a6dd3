/*
 * One font file's face, opened once per process and shared by every size of
 * it. FreeType faces are not thread-safe, so everything that loads from the
 * face (sizes, glyphs) holds its mutex; the FreeType library itself is one
 * per process, its face creation guarded by a lock of its own.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_FACE_H
#define KANVO_PLATFORM_GDI_FONT_FACE_H

#include "platform/gdi/font/cell_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace font {

class FontFace {
public:
    // Opens (or finds already open) face index of file; nullptr when FreeType
    // cannot read it or it has no outlines.
    static std::shared_ptr<FontFace> open(const std::string& file, int index);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face face() const { return face_; }
    FT_Library library() const { return library_; }
    std::mutex& mutex() const { return mutex_; }
    const DesignMetrics& design() const { return design_; }
    // The glyph for a code page byte (0, the missing glyph, when the face has
    // no glyph for that character).
    FT_UInt glyphIndex(uint8_t byte) const { return glyphIndex_[byte]; }

private:
    FontFace(FT_Library library, FT_Face face);

    FT_Library library_;
    FT_Face face_;
    mutable std::mutex mutex_;
    DesignMetrics design_;
    std::array<FT_UInt, 256> glyphIndex_{};
};

} // namespace font

#endif
