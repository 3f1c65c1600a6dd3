// BmpReader: the ImageSource for uncompressed 8- and 24-bit Windows and OS/2
// bitmaps.
//
// The file is read strictly forward. Bitmap rows are stored bottom row first,
// so the first readRows call copies every pixel row of the file into a
// whole-image virtual array and later calls hand the rows out in reverse file
// order. 24-bit rows go to the compressor as the file stores them (blue,
// green, red, which libjpeg-turbo takes directly as JCS_EXT_BGR and encodes
// to the same bytes as the RGB triples; a libjpeg without the extended
// colour spaces gets them reordered); 8-bit rows are looked up in the colour
// map as they are delivered.
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>

#include <jerror.h>

#include "converter/conversion.h"
#include "converter/messages.h"
#include "converter/palette_row.h"
#include "platform/picture/bmp_headers.h"

namespace {

constexpr int kMaxInfoHeaderSize = 64;
constexpr int kMaxColorMapLength = 256;

struct BmpReader {
    ImageSource pub;
    j_compress_ptr cinfo;
    jvirt_sarray_ptr wholeImage; // the file's pixel rows, row 0 the bottom
    JDIMENSION sourceRow;        // wholeImage row delivered last
    JDIMENSION rowStride;        // bytes per file row, a multiple of 4
    int bitsPerPixel;
    // 8-bit: the colour map, one packed colour per index 0 to 255; entries
    // past the file's map stay black, as the reader starts zeroed.
    uint32_t packedColors[kMaxColorMapLength];
};

// Reads n entries of entrySize bytes (blue, green, red, [reserved]) in one
// read; the end of the file inside the map is the same error at the same
// moment as entry by entry.
void readColorMap(BmpReader* reader, int n, int entrySize)
{
    unsigned char entries[kMaxColorMapLength * 4];
    readInputBytes(reader->cinfo, reader->pub.inputFile, entries, size_t(n) * entrySize);
    for (int i = 0; i < n; ++i) {
        const unsigned char* entry = entries + i * entrySize;
        reader->packedColors[i] = packRgb(entry[2], entry[1], entry[0]);
    }
}

JDIMENSION deliverRow24(j_compress_ptr cinfo, ImageSource* source)
{
    BmpReader* reader = reinterpret_cast<BmpReader*>(source);
    reader->sourceRow -= 1;
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), reader->wholeImage, reader->sourceRow, 1, FALSE);
#ifdef JCS_EXTENSIONS
    // The file row itself is the compressor's input; its filler bytes lie
    // past image_width * 3 and are never read.
    source->rowBuffer[0] = row[0];
#else
    const JSAMPLE* in = row[0];
    JSAMPLE* out = source->rowBuffer[0];
    for (JDIMENSION x = 0; x < cinfo->image_width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
#endif
    return 1;
}

JDIMENSION deliverRow8(j_compress_ptr cinfo, ImageSource* source)
{
    BmpReader* reader = reinterpret_cast<BmpReader*>(source);
    reader->sourceRow -= 1;
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), reader->wholeImage, reader->sourceRow, 1, FALSE);
    expandIndexes(row[0], source->rowBuffer[0], cinfo->image_width, reader->packedColors);
    return 1;
}

// Asks the system for huge pages over the whole-image array before its pages
// are first touched: 36 MB of fresh memory otherwise costs thousands of page
// faults. libjpeg's memory back end allocates the array as one block of
// evenly spaced rows, so the first two rows give its extent. The range is
// shrunk to whole huge pages inside it; being advice, it changes no data
// even if the guess were wrong.
void adviseWholeImage(const JSAMPLE* first, const JSAMPLE* second, JDIMENSION height)
{
    if (second <= first) return;
    const size_t spacing = size_t(second - first);
    const size_t bytes = spacing * height;
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes < 2 * kHugePage) return;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(first) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(first) + bytes) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)end; // Windows gives huge pages only to privileged processes
#endif
}

// The first readRows call: the file's pixel rows, filler included, into
// wholeImage in file order; then the first delivery. With the memory back
// end a row stays where access_virt_sarray put it, so rows found to lie
// back to back are filled by one read: the same bytes, the same end-of-file
// error, far fewer system calls.
JDIMENSION loadImage(j_compress_ptr cinfo, ImageSource* source)
{
    constexpr size_t kMaxRunBytes = size_t(8) << 20;
    BmpReader* reader = reinterpret_cast<BmpReader*>(source);
    const JDIMENSION height = cinfo->image_height;
    const size_t stride = reader->rowStride;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    JSAMPLE* runStart = nullptr;
    size_t runBytes = 0;
    for (JDIMENSION r = 0; r < height; ++r) {
        JSAMPLE* row = (*cinfo->mem->access_virt_sarray)(common, reader->wholeImage, r, 1, TRUE)[0];
        if (r == 1) adviseWholeImage(runStart, row, height);
        if (runStart && (row != runStart + runBytes || runBytes + stride > kMaxRunBytes)) {
            readInputBytes(cinfo, source->inputFile, runStart, runBytes);
            runStart = nullptr;
        }
        if (!runStart) {
            runStart = row;
            runBytes = 0;
        }
        runBytes += stride;
    }
    if (runStart) readInputBytes(cinfo, source->inputFile, runStart, runBytes);
    reader->sourceRow = height;
    source->readRows = reader->bitsPerPixel == 8 ? deliverRow8 : deliverRow24;
    return (*source->readRows)(cinfo, source);
}

void beginInput(j_compress_ptr cinfo, ImageSource* source)
{
    BmpReader* reader = reinterpret_cast<BmpReader*>(source);
    FILE* file = source->inputFile;

    // The signature is judged before the header's size is read, so that a
    // short file that is no BMP file says so.
    uint8_t bytes[bmp::kFileHeaderBytes + kMaxInfoHeaderSize];
    readInputBytes(cinfo, file, bytes, bmp::kFileHeaderBytes);
    if (bytes[0] != 'B' || bytes[1] != 'M') ERREXIT(cinfo, CVT_ERR_BMP_SIGNATURE);
    readInputBytes(cinfo, file, bytes + bmp::kFileHeaderBytes, 4);
    bmp::BmpHeaders headers;
    bmp::readBmpHeaders(std::span(bytes, bmp::kHeadersPrefixBytes), headers);
    if (headers.infoSize < bmp::kCoreHeaderBytes || headers.infoSize > kMaxInfoHeaderSize)
        ERREXIT(cinfo, CVT_ERR_BMP_HEADER);
    const int32_t headerSize = int32_t(headers.infoSize);
    readInputBytes(cinfo, file, bytes + bmp::kHeadersPrefixBytes, size_t(headerSize) - 4);
    bmp::readBmpHeaders(std::span(bytes, headers.headersLength()), headers);
    const int32_t offBits = int32_t(headers.pixelOffset);

    // The OS/2 form holds 16-bit sizes and nothing past the depth; the
    // Windows forms share the 40-byte layout.
    const bool os2 = headers.coreHeader();
    if (!os2 && headerSize != 40 && headerSize != 64) ERREXIT(cinfo, CVT_ERR_BMP_HEADER);
    const int32_t width = headers.width;
    const int32_t height = headers.height;
    const int planes = headers.planes;
    reader->bitsPerPixel = headers.bitCount;
    const int entrySize = os2 ? 3 : 4;
    const int32_t colorsUsed = int32_t(headers.colorsUsed);
    switch (reader->bitsPerPixel) {
    case 8: TRACEMS2(cinfo, 1, os2 ? CVT_TRC_BMP_OS2_8 : CVT_TRC_BMP_8, width, height); break;
    case 24: TRACEMS2(cinfo, 1, os2 ? CVT_TRC_BMP_OS2_24 : CVT_TRC_BMP_24, width, height); break;
    default: ERREXIT(cinfo, CVT_ERR_BMP_DEPTH);
    }
    if (planes != 1) ERREXIT(cinfo, CVT_ERR_BMP_PLANES);
    if (!os2) {
        if (headers.compression != bmp::kRgb) ERREXIT(cinfo, CVT_ERR_BMP_COMPRESSED);
        const int32_t xPelsPerMeter = headers.xPelsPerMeter;
        const int32_t yPelsPerMeter = headers.yPelsPerMeter;
        if (xPelsPerMeter > 0 && yPelsPerMeter > 0) {
            // Dots per centimetre, truncated, in the 16-bit fields.
            cinfo->X_density = UINT16(xPelsPerMeter / 100);
            cinfo->Y_density = UINT16(yPelsPerMeter / 100);
            cinfo->density_unit = 2;
        }
        // Top-down files (negative height) and negative widths are refused
        // before any size is computed from them.
        if (width < 0 || height < 0) ERREXIT(cinfo, CVT_ERR_BMP_HEADER);
    }

    int64_t gap = int64_t(offBits) - int64_t(headers.headersLength());
    if (reader->bitsPerPixel == 8) {
        int length = kMaxColorMapLength;
        if (colorsUsed > 0) {
            if (colorsUsed > kMaxColorMapLength) ERREXIT(cinfo, CVT_ERR_BMP_COLORMAP);
            length = colorsUsed;
        }
        readColorMap(reader, length, entrySize);
        gap -= int64_t(length) * entrySize;
    }
    if (gap < 0) ERREXIT(cinfo, CVT_ERR_BMP_HEADER);
    skipInputBytes(cinfo, file, size_t(gap));

    refuseOversizedImage(cinfo, JDIMENSION(width), JDIMENSION(height));
    JDIMENSION stride = reader->bitsPerPixel == 8 ? JDIMENSION(width) : JDIMENSION(width) * 3;
    stride = (stride + 3) & ~JDIMENSION(3);
    reader->rowStride = stride;
    // An empty image is refused by the compressor when it starts; the
    // buffers only need to exist until then, and libjpeg cannot allocate
    // rows of zero samples.
    reader->wholeImage = (*cinfo->mem->request_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, FALSE, stride ? stride : 1,
        height ? JDIMENSION(height) : 1, 1);
    source->readRows = loadImage;
    const JDIMENSION rowSamples = JDIMENSION(width) * 3;
    source->rowBuffer = (*cinfo->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, rowSamples ? rowSamples : 1, 1);

#ifdef JCS_EXTENSIONS
    // Same JPEG bytes as RGB: jpeg_default_colorspace picks YCbCr and the
    // JFIF marker for every RGB ordering.
    cinfo->in_color_space = reader->bitsPerPixel == 24 ? JCS_EXT_BGR : JCS_RGB;
#else
    cinfo->in_color_space = JCS_RGB;
#endif
    cinfo->input_components = 3;
    cinfo->data_precision = 8;
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
}

void endInput(j_compress_ptr, ImageSource*) {}

} // namespace

ImageSource* createBmpReader(j_compress_ptr cinfo)
{
    BmpReader* reader = static_cast<BmpReader*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(BmpReader)));
    std::memset(reader, 0, sizeof *reader);
    reader->cinfo = cinfo;
    reader->pub.beginInput = beginInput;
    reader->pub.endInput = endInput;
    return &reader->pub;
}
