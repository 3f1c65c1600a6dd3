// Run-length coded BMP pixels: (count, value) runs, and escapes for end of
// line, end of bitmap, delta moves and literal runs padded to 16 bits. The
// value is an index (RLE8), two alternating 4-bit indexes (RLE4) or a blue,
// green, red colour (RLE24 of OS/2 2.x).
#include "platform/picture/bmp_rle.h"

#include <algorithm>

namespace picture {

namespace {

// The state of a decode: the next pixel's position, row 0 the file's first
// (the picture's bottom) row. Positions only move forwards in file order, so
// the pixels between the last one written and the next are exactly those the
// codes skip: they are filled white as the position passes them, and the
// rest at the end, so every pixel is written once. Without a target only
// the position moves: the check pass, which reads the codes before any
// pixel memory exists.
class RleCursor {
public:
    RleCursor(const BmpLayout& layout, const PixelTarget* target) : layout_(layout), target_(target) {}

    void put(uint32_t pixel)
    {
        if (target_ && x_ < layout_.width && y_ < layout_.height) {
            fillTo(y_, x_);
            row(y_)[x_] = pixel;
            filledX_ = x_ + 1;
        }
        ++x_;
    }
    void endLine() { x_ = 0, ++y_; }
    void move(unsigned dx, unsigned dy) { x_ += dx, y_ += dy; }
    bool pastLastRow() const { return y_ >= layout_.height; }
    // True when the data may end here: the last row is filled.
    bool complete() const { return pastLastRow() || (y_ == layout_.height - 1 && x_ >= layout_.width); }
    // Whitens what no code reached; true, for the caller's result.
    bool finish()
    {
        if (target_) fillTo(layout_.height, 0);
        return true;
    }

private:
    uint32_t* row(int64_t y) const { return target_->row(layout_.height - 1 - int32_t(y)); }
    // Whitens from the first unwritten pixel up to (y, x), not included.
    void fillTo(int64_t y, int64_t x)
    {
        const int32_t width = layout_.width;
        for (; filledY_ < y; ++filledY_, filledX_ = 0) std::fill(row(filledY_) + filledX_, row(filledY_) + width, kWhite);
        if (filledY_ < layout_.height && x > filledX_) std::fill(row(filledY_) + filledX_, row(filledY_) + x, kWhite);
    }

    const BmpLayout& layout_;
    const PixelTarget* target_;
    // 64 bits: deltas and runs can push the position far past the picture.
    int64_t x_ = 0;
    int64_t y_ = 0;
    // The first pixel not yet written; only with a target.
    int64_t filledX_ = 0;
    int64_t filledY_ = 0;
};

// A blue, green, red triple from the stream; false at its end.
bool readColor(std::FILE* file, uint32_t& pixel)
{
    int b = getc_unlocked(file), g = getc_unlocked(file), r = getc_unlocked(file);
    if (r == EOF) return false;
    pixel = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    return true;
}

} // namespace

bool decodeBmpRle(std::FILE* file, const BmpLayout& layout, const PixelTarget* target)
{
    const BmpCoding coding = layout.coding;
    const uint32_t* palette = layout.palette;
    RleCursor cursor(layout, target);
    while (!cursor.pastLastRow()) {
        const int count = getc_unlocked(file);
        if (count == EOF) return cursor.complete() && cursor.finish();
        if (count > 0) {
            // A run of one value.
            if (coding == BmpCoding::rle24) {
                uint32_t pixel;
                if (!readColor(file, pixel)) return cursor.complete() && cursor.finish();
                for (int i = 0; i < count; ++i) cursor.put(pixel);
            } else {
                const int value = getc_unlocked(file);
                if (value == EOF) return cursor.complete() && cursor.finish();
                for (int i = 0; i < count; ++i)
                    cursor.put(palette[coding == BmpCoding::rle4 ? (i & 1 ? value & 0x0F : value >> 4) : value]);
            }
            continue;
        }
        const int code = getc_unlocked(file);
        if (code == EOF) return cursor.complete() && cursor.finish();
        if (code == 0) {
            cursor.endLine();
        } else if (code == 1) {
            return cursor.finish();
        } else if (code == 2) {
            const int dx = getc_unlocked(file);
            const int dy = getc_unlocked(file);
            if (dy == EOF) return cursor.complete() && cursor.finish();
            cursor.move(unsigned(dx), unsigned(dy));
        } else {
            // A literal run of code pixels, its bytes padded to an even count.
            int bytes = 0;
            int byte = 0;
            for (int i = 0; i < code; ++i) {
                if (coding == BmpCoding::rle24) {
                    uint32_t pixel;
                    if (!readColor(file, pixel)) return cursor.complete() && cursor.finish();
                    cursor.put(pixel);
                    bytes += 3;
                    continue;
                }
                if (coding == BmpCoding::rle8 || !(i & 1)) {
                    byte = getc_unlocked(file);
                    if (byte == EOF) return cursor.complete() && cursor.finish();
                    ++bytes;
                }
                cursor.put(palette[coding == BmpCoding::rle4 ? (i & 1 ? byte & 0x0F : byte >> 4) : byte]);
            }
            if (bytes & 1) getc_unlocked(file);
        }
    }
    return cursor.finish();
}

} // namespace picture
