// GifReader's header parsing and row delivery.
//
// Only the first image is read; everything after its pixel data is never
// touched. A sequential image is decoded row by row straight into the row
// buffer; an interlaced one is decoded whole into a virtual array of colour
// indexes on the first readRows call and then handed out in display order.
#include <cstring>

#include <jerror.h>

#include "converter/conversion.h"
#include "converter/gif/gif_reader.h"
#include "converter/messages.h"
#include "converter/palette_row.h"

int nextFileByte(GifReader* reader)
{
    int byte = std::getc(reader->pub.inputFile);
    if (byte == EOF) ERREXIT(reader->cinfo, JERR_INPUT_EOF);
    return byte;
}

namespace {

// n entries of red, green, blue into colour-table entries 0 to n - 1; one read
// gives the same error at the same moment as byte by byte.
void readColorTable(GifReader* reader, int n)
{
    unsigned char entries[kGifColorTableSize * 3];
    readInputBytes(reader->cinfo, reader->pub.inputFile, entries, size_t(n) * 3);
    for (int i = 0; i < n; ++i) reader->packedColors[i] = packRgb(entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]);
}

void skipExtension(GifReader* reader)
{
    int label = nextFileByte(reader);
    TRACEMS1(reader->cinfo, 1, CVT_TRC_GIF_EXTENSION, label);
    skipSubBlocks(reader);
}

JDIMENSION readSequentialRow(j_compress_ptr cinfo, ImageSource* source)
{
    GifReader* reader = reinterpret_cast<GifReader*>(source);
    const JDIMENSION width = cinfo->image_width;
    JSAMPLE* row = source->rowBuffer[0];
    // Indexes go to the row's last third and expand forwards in place.
    JSAMPLE* indexes = row + size_t(2) * width;
    decodePixels(reader, indexes, width);
    expandIndexes(indexes, row, width, reader->packedColors);
    return 1;
}

JDIMENSION deliverInterlacedRow(j_compress_ptr cinfo, ImageSource* source)
{
    GifReader* reader = reinterpret_cast<GifReader*>(source);
    const JDIMENSION r = reader->outputRow;
    JDIMENSION fileRow;
    switch (r & 7) {
    case 0: fileRow = r >> 3; break;
    case 4: fileRow = (r >> 3) + reader->pass2Start; break;
    case 2:
    case 6: fileRow = (r >> 2) + reader->pass3Start; break;
    default: fileRow = (r >> 1) + reader->pass4Start; break;
    }
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), reader->wholeImage, fileRow, 1, FALSE);
    expandIndexes(row[0], source->rowBuffer[0], cinfo->image_width, reader->packedColors);
    reader->outputRow += 1;
    return 1;
}

// The first readRows call of an interlaced image: every row in file order,
// then the first delivery.
JDIMENSION loadInterlaced(j_compress_ptr cinfo, ImageSource* source)
{
    GifReader* reader = reinterpret_cast<GifReader*>(source);
    const JDIMENSION height = cinfo->image_height;
    for (JDIMENSION r = 0; r < height; ++r) {
        JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(
            reinterpret_cast<j_common_ptr>(cinfo), reader->wholeImage, r, 1, TRUE);
        decodePixels(reader, row[0], cinfo->image_width);
    }
    reader->outputRow = 0;
    reader->pass2Start = (height + 7) / 8;
    reader->pass3Start = reader->pass2Start + (height + 3) / 8;
    reader->pass4Start = reader->pass3Start + (height + 1) / 4;
    source->readRows = deliverInterlacedRow;
    return deliverInterlacedRow(cinfo, source);
}

void beginInput(j_compress_ptr cinfo, ImageSource* source)
{
    GifReader* reader = reinterpret_cast<GifReader*>(source);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    FILE* file = source->inputFile;

    unsigned char signature[6];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature) ERREXIT(cinfo, CVT_ERR_GIF_SIGNATURE);
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') ERREXIT(cinfo, CVT_ERR_GIF_SIGNATURE);
    if (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0)
        TRACEMS3(cinfo, 1, CVT_TRC_GIF_VERSION, signature[3], signature[4], signature[5]);

    unsigned char screen[7];
    readInputBytes(cinfo, file, screen, sizeof screen);
    // The length is coded whether or not a global table is present; the
    // trace message reports it either way.
    int colorTableLength = 2 << (screen[4] & 7);
    if (screen[6] != 0 && screen[6] != 49) TRACEMS(cinfo, 1, CVT_TRC_GIF_NONSQUARE);
    if (screen[4] & 0x80) readColorTable(reader, colorTableLength);

    for (;;) {
        int byte = nextFileByte(reader);
        if (byte == ';') ERREXIT(cinfo, CVT_ERR_GIF_NO_IMAGE);
        if (byte == '!') {
            skipExtension(reader);
            continue;
        }
        if (byte == ',') break;
        WARNMS1(cinfo, CVT_WRN_GIF_BAD_CHAR, byte);
    }

    unsigned char descriptor[9];
    readInputBytes(cinfo, file, descriptor, sizeof descriptor);
    const JDIMENSION width = JDIMENSION(descriptor[4] | descriptor[5] << 8);
    const JDIMENSION height = JDIMENSION(descriptor[6] | descriptor[7] << 8);
    reader->interlaced = (descriptor[8] & 0x40) != 0;
    if (descriptor[8] & 0x80) {
        // Overwrites the global table's first entries only.
        colorTableLength = 2 << (descriptor[8] & 7);
        readColorTable(reader, colorTableLength);
    }

    reader->minCodeSize = nextFileByte(reader);
    if (reader->minCodeSize < 2 || reader->minCodeSize > 11) ERREXIT1(cinfo, CVT_ERR_GIF_CODESIZE, reader->minCodeSize);
    refuseOversizedImage(cinfo, width, height);

    reader->prefixTable = static_cast<uint16_t*>(
        (*cinfo->mem->alloc_large)(common, JPOOL_IMAGE, kLzwTableSize * sizeof(uint16_t)));
    reader->suffixTable = static_cast<unsigned char*>((*cinfo->mem->alloc_large)(common, JPOOL_IMAGE, kLzwTableSize));
    reader->pendingStack = static_cast<unsigned char*>((*cinfo->mem->alloc_large)(common, JPOOL_IMAGE, kLzwTableSize));
    reader->bufferedBytes = 2;
    reader->lzw.bufferedBits = 0;
    reader->lzw.nextBit = 0;
    reader->dataEnded = 0;
    reader->clearCode = 1 << reader->minCodeSize;
    reader->endCode = reader->clearCode + 1;
    reader->atStart = 1;
    resetTable(reader, reader->lzw);

    if (reader->interlaced) {
        // Rows of zero samples cannot be allocated; an empty image is
        // refused by the compressor before the array is used.
        reader->wholeImage = (*cinfo->mem->request_virt_sarray)(
            common, JPOOL_IMAGE, FALSE, width ? width : 1, height ? height : 1, 1);
        source->readRows = loadInterlaced;
    } else {
        source->readRows = readSequentialRow;
    }
    source->rowBuffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, width ? width * 3 : 1, 1);
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    cinfo->data_precision = 8;
    cinfo->image_width = width;
    cinfo->image_height = height;

    TRACEMS3(cinfo, 1, CVT_TRC_GIF_IMAGE, width, height, colorTableLength);
}

void endInput(j_compress_ptr, ImageSource*) {}

} // namespace

ImageSource* createGifReader(j_compress_ptr cinfo)
{
    GifReader* reader = static_cast<GifReader*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(GifReader)));
    std::memset(reader, 0, sizeof *reader);
    reader->cinfo = cinfo;
    reader->pub.beginInput = beginInput;
    reader->pub.endInput = endInput;
    return &reader->pub;
}
