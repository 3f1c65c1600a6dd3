/*
 * One face at one size (and synthesis): its metrics, its advance widths and
 * its rendered glyphs, each worked out on first use and kept. Lookups of what
 * is already known take no lock; working something out holds the face's
 * mutex. Sizes above kMaxCachedPixelsPerEm keep no bitmaps: their glyphs are
 * rendered from the outline on every call, in tiles, and only where they meet
 * the clip, so a huge font costs the pixels it can reach and no more.
 */
#ifndef KANVO_PLATFORM_GDI_FONT_SIZED_FONT_H
#define KANVO_PLATFORM_GDI_FONT_SIZED_FONT_H

#include "platform/gdi/font/font_engine.h"
#include "platform/gdi/font/font_face.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace font {

inline constexpr int32_t kMaxCachedPixelsPerEm = 300;
// Bitmaps kept across all sized fonts; past it new glyphs are drawn without
// being kept.
inline constexpr size_t kGlyphCacheBudgetBytes = size_t{64} << 20;
// The largest mask handed out at once, in pixels each way.
inline constexpr int32_t kTileSize = 256;

struct Synthesis {
    bool italic = false;
    bool bold = false;
};

class SizedFont {
public:
    SizedFont(std::shared_ptr<FontFace> face, int32_t ppem, Synthesis synthesis);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    const TextMetrics& metrics() const { return metrics_; }
    const FontFace& face() const { return *face_; }
    int32_t ppem() const { return ppem_; }
    bool valid() const { return size_ != nullptr; }

    // The advance width in whole pixels, as the hinted glyph has it.
    int32_t advance(uint8_t byte) const;

    // Calls draw with the masks of one glyph whose origin is penX on the
    // baseline (baseline at ascent), cut to clip; nothing when the glyph has
    // no ink inside clip.
    void drawGlyph(uint8_t byte, int64_t penX, const Bar& clip,
                   const std::function<void(const GlyphMask&)>& draw) const;

private:
    struct CachedGlyph {
        int32_t left = 0, top = 0, width = 0, height = 0;
        std::unique_ptr<uint8_t[]> coverage;
    };

    // With the face locked: loads the glyph into the face's slot at this
    // size, synthesis applied; false when the face cannot give it.
    bool loadLocked(uint8_t byte) const;
    // With the face locked: renders the loaded glyph into a new entry.
    std::unique_ptr<CachedGlyph> renderLocked() const;
    void drawFromOutline(uint8_t byte, int64_t penX, const Bar& clip,
                         const std::function<void(const GlyphMask&)>& draw) const;

    std::shared_ptr<FontFace> face_;
    int32_t ppem_;
    Synthesis synthesis_;
    FT_Size size_ = nullptr;
    TextMetrics metrics_;
    int32_t boldStrength26_6_ = 0;
    mutable std::array<std::atomic<int32_t>, 256> advances_;
    mutable std::array<std::atomic<CachedGlyph*>, 256> glyphs_;
    mutable std::atomic<size_t> cachedBytes_{0};
};

} // namespace font

#endif
