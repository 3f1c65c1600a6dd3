/*
 * The BMP decoder: headers through readBmpLayout, then uncompressed rows
 * (indexed 1, 2, 4, 8 bits; direct 16, 24, 32 bits through masks) or
 * run-length codes (RLE4, RLE8, RLE24). Channels of any mask width scale to 8 bits with rounding
 * (v * 255 / max), so a full 5-bit channel gives 255, not 248. An alpha
 * channel (only when masks declare one) is composed over white once all rows
 * are in; the unused byte of plain 32-bit pixels is ignored. A picture whose
 * declared alpha is 0 in every pixel is taken as opaque: writers that set an
 * alpha mask without filling the channel are common, and composing would
 * turn their pictures all white.
 */
#include "platform/picture/bmp_layout.h"
#include "platform/picture/bmp_rle.h"
#include "platform/picture/decoders.h"
#include "platform/picture/pixel_limit.h"
#include "platform/picture/pixel_target.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace picture {

namespace {

// One mask's channel, scaled to 0..255.
class Channel {
public:
    explicit Channel(uint32_t mask) : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_)
    {
        if (max_ > 0 && max_ < 65536) {
            table_.resize(max_ + 1);
            for (uint32_t v = 0; v <= max_; ++v) table_[v] = uint8_t(compute(v));
        }
    }
    bool present() const { return mask_ != 0; }
    uint32_t operator()(uint32_t pixel) const
    {
        uint32_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? compute(v) : table_[v];
    }

private:
    uint32_t compute(uint32_t v) const { return max_ ? uint32_t((uint64_t(v) * 255 + max_ / 2) / max_) : 0; }
    uint32_t mask_;
    int shift_;
    uint32_t max_;
    std::vector<uint8_t> table_;
};

// Converts one file row of direct pixels.
class DirectRow {
public:
    explicit DirectRow(const BmpLayout& layout)
        : bits_(layout.bitsPerPixel), red_(layout.masks[0]), green_(layout.masks[1]), blue_(layout.masks[2]),
          alpha_(layout.masks[3])
    {
        plain32_ = bits_ == 32 && layout.masks[0] == 0xFF0000 && layout.masks[1] == 0xFF00 && layout.masks[2] == 0xFF;
        if (bits_ == 16) {
            // Every 16-bit value once: cheaper than four channel lookups a pixel.
            table16_.resize(65536);
            for (uint32_t v = 0; v < 65536; ++v) table16_[v] = convert(v);
        }
    }

    void operator()(const unsigned char* in, uint32_t* out, int32_t width) const
    {
        if (bits_ == 24) {
            convert24(in, out, width);
        } else if (bits_ == 16) {
            for (int32_t x = 0; x < width; ++x, in += 2) out[x] = table16_[in[0] | in[1] << 8];
        } else if (plain32_ && !alpha_.present()) {
            for (int32_t x = 0; x < width; ++x, in += 4) out[x] = uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        } else {
            for (int32_t x = 0; x < width; ++x, in += 4)
                out[x] = convert(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24);
        }
    }

private:
    // Blue, green, red bytes; on little-endian machines three 32-bit words
    // give four pixels.
    static void convert24(const unsigned char* in, uint32_t* out, int32_t width)
    {
        int32_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= width; x += 4, in += 12) {
                uint32_t w[3];
                std::memcpy(w, in, 12);
                out[x] = w[0] & 0xFFFFFF;
                out[x + 1] = (w[0] >> 24 | w[1] << 8) & 0xFFFFFF;
                out[x + 2] = (w[1] >> 16 | w[2] << 16) & 0xFFFFFF;
                out[x + 3] = w[2] >> 8;
            }
        }
        for (; x < width; ++x, in += 3) out[x] = uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }

    uint32_t convert(uint32_t pixel) const
    {
        uint32_t r = red_(pixel), g = green_(pixel), b = blue_(pixel);
        // With alpha, the pixel keeps it in its top byte until composeAlpha.
        return (alpha_.present() ? alpha_(pixel) << 24 : 0) | r << 16 | g << 8 | b;
    }
    int bits_;
    bool plain32_ = false;
    Channel red_, green_, blue_, alpha_;
    std::vector<uint32_t> table16_;
};

// Direct pixels with alpha hold it in their top byte: composed over white,
// or dropped when no pixel has any.
void composeAlpha(const PixelTarget& target)
{
    bool anyAlpha = false;
    for (int32_t y = 0; y < target.height() && !anyAlpha; ++y) {
        const uint32_t* row = target.row(y);
        for (int32_t x = 0; x < target.width(); ++x) anyAlpha |= (row[x] >> 24) != 0;
    }
    for (int32_t y = 0; y < target.height(); ++y) {
        uint32_t* row = target.row(y);
        for (int32_t x = 0; x < target.width(); ++x) row[x] = anyAlpha ? overWhite(row[x]) : row[x] & 0x00FFFFFF;
    }
}

void convertIndexedRow(const BmpLayout& layout, const unsigned char* in, uint32_t* out)
{
    const int bits = layout.bitsPerPixel;
    if (bits == 8) {
        for (int32_t x = 0; x < layout.width; ++x) out[x] = layout.palette[in[x]];
        return;
    }
    const unsigned perByte = 8 / unsigned(bits);
    const unsigned indexMask = (1u << bits) - 1;
    for (int32_t x = 0; x < layout.width; ++x) {
        unsigned slot = unsigned(x) % perByte;
        unsigned index = in[unsigned(x) / perByte] >> (8 - unsigned(bits) * (slot + 1)) & indexMask;
        out[x] = layout.palette[index];
    }
}

// An uncompressed row in the file: its pixel bytes and its length padded to
// 4 bytes.
struct FileRow {
    uint64_t bytes, stride;
};

FileRow fileRowOf(const BmpLayout& layout)
{
    const uint64_t bytes = (uint64_t(layout.width) * unsigned(layout.bitsPerPixel) + 7) / 8;
    return {bytes, (bytes + 3) / 4 * 4};
}

bool decodeRows(std::FILE* file, const BmpLayout& layout, const PixelTarget& target)
{
    const auto [rowBytes, stride] = fileRowOf(layout);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[stride]);
    if (!buffer) return false;
    std::unique_ptr<DirectRow> direct;
    if (layout.coding == BmpCoding::direct) {
        direct.reset(new (std::nothrow) DirectRow(layout));
        if (!direct) return false;
    }
    for (int32_t i = 0; i < layout.height; ++i) {
        // The last row may lack its padding; the pixel bytes must be there.
        if (std::fread(buffer.get(), 1, stride, file) < rowBytes) return false;
        uint32_t* out = target.row(layout.topDown ? i : layout.height - 1 - i);
        if (direct)
            (*direct)(buffer.get(), out, layout.width);
        else
            convertIndexedRow(layout, buffer.get(), out);
    }
    return true;
}

// The smallest file that holds the pixels of an uncompressed layout, so that
// a short file is refused before its buffer is allocated.
uint64_t minimumFileSize(const BmpLayout& layout)
{
    const FileRow row = fileRowOf(layout);
    return layout.pixelOffset + row.stride * uint64_t(layout.height - 1) + row.bytes;
}

} // namespace

LoadStatus decodeBmp(const PictureStream& stream, const PixelAllocator& allocate)
{
    // The layout holds a 1 KB palette: keep it off small thread stacks.
    std::unique_ptr<BmpLayout> layout(new (std::nothrow) BmpLayout);
    if (!layout || !readBmpLayout(stream, *layout)) return LoadStatus::invalidPicture;
    if (!sizeWithinLimit(layout->width, layout->height, maxPixels())) return LoadStatus::invalidPicture;
    const bool runLength =
        layout->coding == BmpCoding::rle8 || layout->coding == BmpCoding::rle4 || layout->coding == BmpCoding::rle24;
    if (!runLength && stream.size < minimumFileSize(*layout))
        return LoadStatus::invalidPicture;
    if (fseeko(stream.file, off_t(layout->pixelOffset), SEEK_SET) != 0) return LoadStatus::invalidPicture;
    // Run-length data has no size to check in advance: its codes are read
    // once without pixels, so that data that ends too soon is refused before
    // the picture's memory is taken, then again into the picture.
    if (runLength) {
        if (!decodeBmpRle(stream.file, *layout, nullptr)) return LoadStatus::invalidPicture;
        if (fseeko(stream.file, off_t(layout->pixelOffset), SEEK_SET) != 0) return LoadStatus::invalidPicture;
    }

    PixelTarget target(allocate);
    if (!target.begin(layout->width, layout->height)) return LoadStatus::invalidPicture;
    bool decoded;
    try {
        if (runLength) {
            decoded = decodeBmpRle(stream.file, *layout, &target);
        } else {
            decoded = decodeRows(stream.file, *layout, target);
            if (decoded && layout->coding == BmpCoding::direct && layout->bitsPerPixel != 24 && layout->masks[3])
                composeAlpha(target);
        }
    } catch (const std::bad_alloc&) {
        decoded = false; // a channel table could not be made
    }
    return decoded ? LoadStatus::ok : LoadStatus::invalidPicture;
}

} // namespace picture
