/*
 * A face at one size: lazily filled advance and glyph tables, and the tiled
 * outline renderer for sizes too large to keep as bitmaps.
 */
#include "platform/gdi/font/sized_font.h"

#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>

namespace font {
namespace {

// Bytes of glyph bitmaps kept by all sized fonts together.
std::atomic<size_t> gCachedBytes{0};

constexpr int32_t kUnknownAdvance = -1;
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
// The shear of a synthesised italic: about 12 degrees, as fonts slant.
constexpr FT_Matrix kObliqueShear = {0x10000, 0x0366A, 0, 0x10000};
// A bitmap bigger than this is not a glyph but a broken face.
constexpr size_t kMaxGlyphPixels = size_t{1} << 24;

bool intersects(int64_t left, int64_t top, int64_t right, int64_t bottom, const Bar& clip)
{
    return left < clip.right && right > clip.left && top < clip.bottom && bottom > clip.top && left < right &&
           top < bottom;
}

struct GlyphHolder {
    FT_Glyph glyph = nullptr;
    ~GlyphHolder()
    {
        if (glyph) FT_Done_Glyph(glyph);
    }
};

int64_t floorDiv64(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
int64_t ceilDiv64(FT_Pos v) { return -floorDiv64(-v); }

} // namespace

SizedFont::SizedFont(std::shared_ptr<FontFace> face, int32_t ppem, Synthesis synthesis)
    : face_(std::move(face)), ppem_(ppem), synthesis_(synthesis)
{
    for (auto& a : advances_) a.store(kUnknownAdvance, std::memory_order_relaxed);
    for (auto& g : glyphs_) g.store(nullptr, std::memory_order_relaxed);
    metrics_ = scaledMetrics(face_->design(), ppem_);
    if (synthesis_.bold) {
        metrics_.weight = std::max(700, metrics_.weight);
        // Whole pixels, so that advances stay whole: a 24th of the em.
        boldStrength26_6_ = std::max(64, (ppem_ * 64 / 24 + 32) & ~63);
        metrics_.maxCharWidth += boldStrength26_6_ / 64;
    }
    std::lock_guard<std::mutex> lock(face_->mutex());
    FT_Size size = nullptr;
    if (FT_New_Size(face_->face(), &size) != 0) return;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face_->face(), ppem_, ppem_) != 0) {
        FT_Done_Size(size);
        return;
    }
    size_ = size;
}

SizedFont::~SizedFont()
{
    for (auto& g : glyphs_) {
        CachedGlyph* glyph = g.load(std::memory_order_acquire);
        delete glyph;
    }
    gCachedBytes.fetch_sub(cachedBytes_.load(), std::memory_order_relaxed);
    if (size_) {
        std::lock_guard<std::mutex> lock(face_->mutex());
        FT_Done_Size(size_);
    }
}

bool SizedFont::loadLocked(uint8_t byte) const
{
    if (!size_) return false;
    FT_Face face = face_->face();
    if (FT_Activate_Size(size_) != 0) return false;
    if (FT_Load_Glyph(face, face_->glyphIndex(byte), kLoadFlags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthesis_.italic) FT_Outline_Transform(&slot->outline, &kObliqueShear);
        if (synthesis_.bold) FT_Outline_EmboldenXY(&slot->outline, boldStrength26_6_, 0);
    }
    return true;
}

int32_t SizedFont::advance(uint8_t byte) const
{
    int32_t known = advances_[byte].load(std::memory_order_acquire);
    if (known != kUnknownAdvance) return known;
    int32_t width = 0;
    {
        std::lock_guard<std::mutex> lock(face_->mutex());
        if (loadLocked(byte)) {
            width = static_cast<int32_t>(std::max<FT_Pos>(0, (face_->face()->glyph->advance.x + 32) >> 6));
            width += boldStrength26_6_ / 64;
        }
    }
    advances_[byte].store(width, std::memory_order_release);
    return width;
}

std::unique_ptr<SizedFont::CachedGlyph> SizedFont::renderLocked() const
{
    auto entry = std::make_unique<CachedGlyph>();
    FT_GlyphSlot slot = face_->face()->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return entry;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return entry;
    const size_t pixels = size_t{bitmap.width} * bitmap.rows;
    if (pixels > kMaxGlyphPixels) return entry;
    entry->left = slot->bitmap_left;
    entry->top = metrics_.ascent - slot->bitmap_top;
    entry->width = static_cast<int32_t>(bitmap.width);
    entry->height = static_cast<int32_t>(bitmap.rows);
    entry->coverage.reset(new uint8_t[pixels]);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // A negative pitch means the rows run bottom up in memory.
        const unsigned char* src = bitmap.pitch >= 0 ? bitmap.buffer + size_t(row) * bitmap.pitch
                                                      : bitmap.buffer + size_t(bitmap.rows - 1 - row) * -bitmap.pitch;
        std::memcpy(entry->coverage.get() + size_t(row) * bitmap.width, src, bitmap.width);
    }
    return entry;
}

void SizedFont::drawGlyph(uint8_t byte, int64_t penX, const Bar& clip,
                          const std::function<void(const GlyphMask&)>& draw) const
{
    if (ppem_ > kMaxCachedPixelsPerEm) {
        drawFromOutline(byte, penX, clip, draw);
        return;
    }
    const CachedGlyph* glyph = glyphs_[byte].load(std::memory_order_acquire);
    std::unique_ptr<CachedGlyph> uncached;
    if (!glyph) {
        std::lock_guard<std::mutex> lock(face_->mutex());
        glyph = glyphs_[byte].load(std::memory_order_acquire);
        if (!glyph) {
            std::unique_ptr<CachedGlyph> made = loadLocked(byte) ? renderLocked() : std::make_unique<CachedGlyph>();
            const size_t bytes = size_t(made->width) * size_t(made->height);
            if (gCachedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes <= kGlyphCacheBudgetBytes) {
                cachedBytes_.fetch_add(bytes, std::memory_order_relaxed);
                glyph = made.release();
                glyphs_[byte].store(const_cast<CachedGlyph*>(glyph), std::memory_order_release);
            } else {
                gCachedBytes.fetch_sub(bytes, std::memory_order_relaxed);
                uncached = std::move(made);
                glyph = uncached.get();
            }
        }
    }
    if (!glyph->coverage) return;
    // The part of the bitmap inside clip.
    const int64_t glyphLeft = penX + glyph->left;
    const int64_t left = std::max<int64_t>(glyphLeft, clip.left);
    const int64_t right = std::min<int64_t>(glyphLeft + glyph->width, clip.right);
    const int64_t top = std::max<int64_t>(glyph->top, clip.top);
    const int64_t bottom = std::min<int64_t>(int64_t{glyph->top} + glyph->height, clip.bottom);
    if (left >= right || top >= bottom) return;
    GlyphMask mask;
    mask.left = static_cast<int32_t>(left);
    mask.top = static_cast<int32_t>(top);
    mask.width = static_cast<int32_t>(right - left);
    mask.height = static_cast<int32_t>(bottom - top);
    mask.pitch = glyph->width;
    mask.coverage = glyph->coverage.get() + size_t(top - glyph->top) * glyph->width + size_t(left - glyphLeft);
    draw(mask);
}

void SizedFont::drawFromOutline(uint8_t byte, int64_t penX, const Bar& clip,
                                const std::function<void(const GlyphMask&)>& draw) const
{
    // Skip, before loading anything, a glyph that cannot reach the clip
    // whatever its shape: the face's box with room for hinting and synthesis.
    const DesignMetrics& d = face_->design();
    const int64_t margin = ppem_ / 4 + 2;
    const int64_t ascent = metrics_.ascent;
    if (!intersects(penX + scaleDesign(d.bboxXMin, ppem_, d.unitsPerEm) - margin,
                    ascent - scaleDesign(d.bboxYMax, ppem_, d.unitsPerEm) - margin,
                    penX + scaleDesign(d.bboxXMax, ppem_, d.unitsPerEm) + margin,
                    ascent - scaleDesign(d.bboxYMin, ppem_, d.unitsPerEm) + margin, clip)) {
        return;
    }

    GlyphHolder held;
    {
        std::lock_guard<std::mutex> lock(face_->mutex());
        if (!loadLocked(byte) || face_->face()->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
        if (FT_Get_Glyph(face_->face()->glyph, &held.glyph) != 0) return;
    }
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(held.glyph)->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const int64_t left = std::max<int64_t>(penX + floorDiv64(box.xMin), clip.left);
    const int64_t right = std::min<int64_t>(penX + ceilDiv64(box.xMax), clip.right);
    const int64_t top = std::max<int64_t>(ascent - ceilDiv64(box.yMax), clip.top);
    const int64_t bottom = std::min<int64_t>(ascent - floorDiv64(box.yMin), clip.bottom);
    if (left >= right || top >= bottom) return;

    std::vector<uint8_t> tile(size_t(kTileSize) * kTileSize);
    for (int64_t tileTop = top; tileTop < bottom; tileTop += kTileSize) {
        const int64_t tileBottom = std::min(bottom, tileTop + kTileSize);
        for (int64_t tileLeft = left; tileLeft < right; tileLeft += kTileSize) {
            const int64_t tileRight = std::min(right, tileLeft + kTileSize);
            const int32_t width = static_cast<int32_t>(tileRight - tileLeft);
            const int32_t height = static_cast<int32_t>(tileBottom - tileTop);
            std::fill(tile.begin(), tile.begin() + size_t(width) * height, 0);
            FT_Bitmap target{};
            target.rows = static_cast<unsigned>(height);
            target.width = static_cast<unsigned>(width);
            target.pitch = width;
            target.buffer = tile.data();
            target.num_grays = 256;
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            // The outline's origin moves to the tile's bottom left corner.
            const FT_Pos dx = static_cast<FT_Pos>((penX - tileLeft) * 64);
            const FT_Pos dy = static_cast<FT_Pos>((tileBottom - ascent) * 64);
            FT_Outline_Translate(&outline, dx, dy);
            FT_Error rendered;
            {
                std::lock_guard<std::mutex> lock(face_->mutex());
                rendered = FT_Outline_Get_Bitmap(face_->library(), &outline, &target);
            }
            FT_Outline_Translate(&outline, -dx, -dy);
            if (rendered != 0) continue;
            GlyphMask mask;
            mask.left = static_cast<int32_t>(tileLeft);
            mask.top = static_cast<int32_t>(tileTop);
            mask.width = width;
            mask.height = height;
            mask.pitch = width;
            mask.coverage = tile.data();
            draw(mask);
        }
    }
}

} // namespace font
