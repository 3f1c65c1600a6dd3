/*
 * The PNG decoder, over libpng: every colour type and depth expanded to 8-bit
 * BGR plus a fourth byte written straight into the pixel rows. Pictures with
 * alpha (an alpha channel or a tRNS chunk) decode with alpha in that byte and
 * are composed over white once each row is final (after the last pass for
 * interlaced files); the rest get a zero filler. 16-bit samples are scaled
 * with rounding. Gamma and background chunks are ignored, as by most
 * viewers, and skipped unread, like every other ancillary chunk but tRNS:
 * text, profiles and palettes we do not use would otherwise be allocated
 * at whatever length the file claims. A file must reach its IEND chunk: a
 * truncated one is invalid.
 *
 * Before libpng reads anything, the chunks are walked by their lengths up to
 * IEND, so that a truncated file is refused before the picture is
 * allocated; and the image data the header promises must fit what its IDAT
 * chunks can inflate to (deflate gives at most 1032 bytes a byte).
 *
 * libpng's errors jump back to the decoder's single setjmp; its messages are
 * not printed. No object with a destructor lives in the frame the jump
 * crosses.
 */
#include "platform/picture/decoders.h"
#include "platform/picture/pixel_target.h"
#include "platform/picture/png_errors.h"

#include <png.h>

#include <cstring>

namespace picture {

namespace {

// Ancillary chunks the decoder has no use for, as libpng lists them: four
// letters and a NUL each.
const png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                  "sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = int(sizeof kSkippedChunks / 5);
// A backstop for any chunk libpng still reads whole.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;

constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks the chunks after the signature by their lengths, up to IEND: the
// IDAT chunks' bytes, or -1 when a chunk reaches past the end of the file
// or there is no IEND. Leaves the stream anywhere.
// Kept out of decodePng, whose setjmp would otherwise see its locals.
[[gnu::noinline]] int64_t walkChunks(const PictureStream& stream)
{
    constexpr uint64_t kSignatureBytes = 8, kChunkFrame = 12; // length, type, CRC
    int64_t idatBytes = 0;
    for (uint64_t at = kSignatureBytes;;) {
        unsigned char head[8];
        if (fseeko(stream.file, off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 8, stream.file) != 8) return -1;
        const uint32_t length = be32(head);
        if (length > 0x7FFFFFFFu) return -1; // the format's own bound
        if (stream.size - at < kChunkFrame + length) return -1;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return idatBytes;
        if (std::memcmp(head + 4, "IDAT", 4) == 0) idatBytes += length;
        at += kChunkFrame + length;
    }
}

// False when rows of these pixels cannot come out of idatBytes of deflate
// data: the filtered rows hold at least their pixels' bits (the filter
// bytes and, for interlaced files, the passes' rounding only add to them).
bool dataCanHoldPixels(uint64_t idatBytes, uint64_t width, uint64_t height, uint64_t bitsPerPixel)
{
    const uint64_t rowBits = width * bitsPerPixel; // below 2^37: libpng bounds the width by 2^31
    if (rowBits == 0 || idatBytes > UINT64_MAX / 8 / kMaxInflateRatio) return true;
    return height <= idatBytes * kMaxInflateRatio * 8 / rowBits;
}

void composeRow(uint32_t* row, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) row[x] = overWhite(row[x]);
}

} // namespace

LoadStatus decodePng(const PictureStream& stream, const PixelAllocator& allocate)
{
    const int64_t idatBytes = walkChunks(stream);
    if (idatBytes < 0 || fseeko(stream.file, 0, SEEK_SET) != 0) return LoadStatus::invalidPicture;
    PixelTarget target(allocate);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!png) return LoadStatus::invalidPicture;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return LoadStatus::invalidPicture;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return LoadStatus::invalidPicture;
    }
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0); // and every unknown one
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_init_io(png, stream.file);
    png_read_info(png, info);

    if (!dataCanHoldPixels(uint64_t(idatBytes), png_get_image_width(png, info), png_get_image_height(png, info),
                           uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info)))
        png_error(png, "image data too short");

    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(png_get_image_width(png, info)) * 4)
        png_error(png, "unexpected row layout");
    if (!target.begin(png_get_image_width(png, info), png_get_image_height(png, info))) png_error(png, "size");

    const int32_t width = target.width(), height = target.height();
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (int32_t y = 0; y < height; ++y) {
            uint32_t* row = target.row(y);
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            if (alpha && last) composeRow(row, width);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return LoadStatus::ok;
}

} // namespace picture
