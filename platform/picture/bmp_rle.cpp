// Run-length coded BMP pixels: pairs of (count, index) runs, and escapes for
// end of line, end of bitmap, delta moves and literal runs padded to 16 bits.
#include "platform/picture/bmp_rle.h"

namespace picture {

namespace {

// The state of a decode: the next pixel's position, row 0 the file's first
// (the picture's bottom) row.
class RleCursor {
public:
    RleCursor(const BmpLayout& layout, const PixelTarget& target) : layout_(layout), target_(target) {}

    void put(unsigned index)
    {
        if (x_ < layout_.width && y_ < layout_.height) target_.row(layout_.height - 1 - int32_t(y_))[x_] = layout_.palette[index];
        ++x_;
    }
    void endLine() { x_ = 0, ++y_; }
    void move(unsigned dx, unsigned dy) { x_ += dx, y_ += dy; }
    bool pastLastRow() const { return y_ >= layout_.height; }
    // True when the data may end here: the last row is filled.
    bool complete() const { return pastLastRow() || (y_ == layout_.height - 1 && x_ >= layout_.width); }

private:
    const BmpLayout& layout_;
    const PixelTarget& target_;
    // 64 bits: deltas and runs can push the position far past the picture.
    int64_t x_ = 0;
    int64_t y_ = 0;
};

} // namespace

bool decodeBmpRle(std::FILE* file, const BmpLayout& layout, const PixelTarget& target)
{
    const bool four = layout.coding == BmpCoding::rle4;
    RleCursor cursor(layout, target);
    while (!cursor.pastLastRow()) {
        int count = getc_unlocked(file);
        int value = getc_unlocked(file);
        if (value == EOF) return cursor.complete();
        if (count > 0) {
            // A run: one index, or two alternating nibbles.
            for (int i = 0; i < count; ++i) cursor.put(four ? (i & 1 ? value & 0x0F : value >> 4) : unsigned(value));
            continue;
        }
        switch (value) {
        case 0: cursor.endLine(); break;
        case 1: return true;
        case 2: {
            int dx = getc_unlocked(file);
            int dy = getc_unlocked(file);
            if (dy == EOF) return cursor.complete();
            cursor.move(unsigned(dx), unsigned(dy));
            break;
        }
        default: {
            // A literal run of value pixels, its bytes padded to an even count.
            int bytes = four ? (value + 1) / 2 : value;
            int byte = 0;
            for (int i = 0; i < value; ++i) {
                if (!four || !(i & 1)) {
                    byte = getc_unlocked(file);
                    if (byte == EOF) return cursor.complete();
                }
                cursor.put(four ? (i & 1 ? byte & 0x0F : byte >> 4) : unsigned(byte));
            }
            if (bytes & 1) getc_unlocked(file);
            break;
        }
        }
    }
    return true;
}

} // namespace picture
