// Byte reading shared by the readers: exact reads and skips that raise
// libjpeg's end-of-input error, and the size guard.
#include "converter/image_source.h"

#include <jerror.h>

#include "converter/messages.h"
#include "platform/picture/pixel_limit.h"

void readInputBytes(j_compress_ptr cinfo, FILE* file, void* destination, size_t count)
{
    if (count != 0 && std::fread(destination, 1, count, file) != count) ERREXIT(cinfo, JERR_INPUT_EOF);
}

void skipInputBytes(j_compress_ptr cinfo, FILE* file, size_t count)
{
    unsigned char scratch[4096];
    while (count > 0) {
        size_t chunk = count < sizeof scratch ? count : sizeof scratch;
        readInputBytes(cinfo, file, scratch, chunk);
        count -= chunk;
    }
}

void refuseOversizedImage(j_compress_ptr cinfo, JDIMENSION width, JDIMENSION height)
{
    // An empty image is the compressor's to refuse when it starts, with this
    // same error; one whose other side is over the maximum is refused here,
    // before a row buffer is sized by that side.
    if (width == 0 || height == 0) {
        if (width > kMaxJpegDimension || height > kMaxJpegDimension) ERREXIT(cinfo, JERR_EMPTY_IMAGE);
        return;
    }
    if (width > kMaxJpegDimension || height > kMaxJpegDimension)
        ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxJpegDimension);
    // Both sides are at most 65500 here, so the product fits 64 bits.
    if (uint64_t(width) * height > picture::maxPixels()) ERREXIT2(cinfo, CVT_ERR_TOO_MANY_PIXELS, width, height);
}
