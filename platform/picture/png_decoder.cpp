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
 * libpng's errors jump back to the decoder's single setjmp; its messages are
 * not printed. No object with a destructor lives in the frame the jump
 * crosses.
 */
#include "platform/picture/decoders.h"
#include "platform/picture/pixel_target.h"

#include <png.h>

namespace picture {

namespace {

[[noreturn]] void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

// Ancillary chunks the decoder has no use for, as libpng lists them: four
// letters and a NUL each.
const png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                  "sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = int(sizeof kSkippedChunks / 5);
// A backstop for any chunk libpng still reads whole.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;

void composeRow(uint32_t* row, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) row[x] = overWhite(row[x]);
}

} // namespace

LoadStatus decodePng(const PictureStream& stream, const PixelAllocator& allocate)
{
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
