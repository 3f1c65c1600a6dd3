// The BMP reader: headers first, checked against the file's length, then the
// rows in blocks of about a megabyte, each turned into RGB rows top first.
#include "gifwriter/bmp_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "platform/files/input_file.h"
#include "platform/picture/bmp_headers.h"

namespace gifwriter {
namespace {

constexpr uint32_t kFileHeaderBytes = bmp::kFileHeaderBytes;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr size_t kReadBlockBytes = 1 << 20;

struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint64_t pixelOffset = 0;
    uint64_t strideBytes = 0;
    uint64_t paletteOffset = 0;
    uint32_t paletteCount = 0;
};

int parseHeaders(const files::InputFile& file, BmpLayout& layout)
{
    const uint64_t fileBytes = file.size();
    uint8_t header[kFileHeaderBytes + kInfoHeaderBytes];
    if (fileBytes < sizeof header) return EINVAL;
    if (int err = file.readAt(header, sizeof header, 0)) return err;
    bmp::BmpHeaders headers;
    bmp::readBmpHeaders(header, headers);
    if (headers.signature[0] != 'B' || headers.signature[1] != 'M') return EINVAL;

    // The Windows headers of 40 bytes and more; their first 40 are all we read.
    const uint32_t infoBytes = headers.infoSize;
    if (infoBytes < kInfoHeaderBytes || headers.headersLength() > fileBytes) return EINVAL;
    int32_t width = headers.width;
    int32_t height = headers.height;
    const uint16_t bitCount = headers.bitCount;
    if (headers.planes != 1 || headers.compression != bmp::kRgb) return EINVAL;
    if (bitCount != 24 && bitCount != 8) return EINVAL;
    if (width <= 0 || height == 0 || height == INT32_MIN) return EINVAL;

    layout.topDown = height < 0;
    if (height < 0) height = -height;
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * uint64_t(height) > kMaxPixels) return EFBIG;
    layout.width = width;
    layout.height = height;
    layout.bitCount = bitCount;
    layout.pixelOffset = headers.pixelOffset;
    // Pixels that would begin inside the headers are a damaged file, not a
    // picture made of header bytes.
    if (layout.pixelOffset < kFileHeaderBytes + uint64_t(infoBytes)) return EINVAL;
    uint64_t rowBytes = uint64_t(width) * bitCount / 8;
    layout.strideBytes = (rowBytes + 3) / 4 * 4;
    // The last row's padding may be missing; every pixel must be there.
    uint64_t pixelEnd = layout.pixelOffset + layout.strideBytes * uint64_t(height - 1) + rowBytes;
    if (pixelEnd > fileBytes) return EINVAL;

    if (bitCount == 8) {
        layout.paletteOffset = kFileHeaderBytes + uint64_t(infoBytes);
        if (headers.colorsUsed > 256) return EINVAL;
        uint32_t count = headers.colorsUsed;
        if (count == 0) {
            // No count given: the full table, or what fits before the pixels
            // (none at all refuses the file below).
            count = uint32_t(std::min<uint64_t>(256, (layout.pixelOffset - layout.paletteOffset) / 4));
        }
        // The table must lie whole between the headers and the pixels.
        if (count == 0 || layout.paletteOffset + uint64_t(count) * 4 > layout.pixelOffset) return EINVAL;
        layout.paletteCount = count;
    }
    return 0;
}

int readPixels(const files::InputFile& file, const BmpLayout& layout, RgbImage& out)
{
    uint8_t palette[256 * 3] = {};
    if (layout.bitCount == 8) {
        uint8_t entries[256 * 4];
        if (int err = file.readAt(entries, size_t(layout.paletteCount) * 4, layout.paletteOffset)) return err;
        for (uint32_t i = 0; i < layout.paletteCount; ++i) {
            palette[i * 3] = entries[i * 4 + 2];
            palette[i * 3 + 1] = entries[i * 4 + 1];
            palette[i * 3 + 2] = entries[i * 4];
        }
    }

    const size_t width = size_t(layout.width);
    const size_t stride = size_t(layout.strideBytes);
    const size_t rowBytes = width * size_t(layout.bitCount) / 8;
    out.width = layout.width;
    out.height = layout.height;
    out.rgb.assign(width * size_t(layout.height) * 3, 0);

    size_t rowsPerBlock = stride >= kReadBlockBytes ? 1 : kReadBlockBytes / stride;
    std::vector<uint8_t> block(rowsPerBlock * stride);
    for (int first = 0; first < layout.height; first += int(rowsPerBlock)) {
        int rows = int(std::min<size_t>(rowsPerBlock, size_t(layout.height - first)));
        // The final block stops at the last row's pixels, padding or not.
        size_t bytes = size_t(rows - 1) * stride + rowBytes;
        if (int err = file.readAt(block.data(), bytes, layout.pixelOffset + uint64_t(first) * stride)) return err;
        for (int i = 0; i < rows; ++i) {
            int fileRow = first + i;
            int imageRow = layout.topDown ? fileRow : layout.height - 1 - fileRow;
            const uint8_t* src = block.data() + size_t(i) * stride;
            uint8_t* dst = out.rgb.data() + size_t(imageRow) * width * 3;
            if (layout.bitCount == 24) {
                for (size_t x = 0; x < width; ++x, src += 3, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            } else {
                for (size_t x = 0; x < width; ++x, dst += 3) {
                    uint32_t index = src[x];
                    if (index >= layout.paletteCount) return EINVAL;
                    std::memcpy(dst, palette + index * 3, 3);
                }
            }
        }
    }
    return 0;
}

} // namespace

int readBmpFile(const char* path, RgbImage& out)
{
    files::InputFile file;
    if (int err = file.open(path)) return err;
    BmpLayout layout;
    if (int err = parseHeaders(file, layout)) return err;
    try {
        return readPixels(file, layout, out);
    } catch (const std::bad_alloc&) {
        out = RgbImage{};
        return ENOMEM;
    }
}

} // namespace gifwriter
