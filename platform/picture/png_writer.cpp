/*
 * writePng24: the picture as an 8-bit RGB PNG, over libpng. Rows go to
 * libpng as they are: the fourth byte of each 32-bit pixel is stripped as a
 * filler and the byte order set to match the machine's, so no row is copied.
 *
 * libpng's errors jump back to the writer's single setjmp; its messages are
 * not printed. Nothing with a destructor lives in the frame the jump crosses,
 * and nothing the error path reads changes after the setjmp.
 */
#include "platform/picture/picture_file.h"
#include "platform/picture/png_errors.h"

#include <bit>
#include <cerrno>

#include <png.h>

namespace picture {

namespace {

// The format's own bound on a side.
constexpr png_uint_32 kMaxPngSide = 0x7FFFFFFF;

} // namespace

bool writePng24(FILE* file, int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes)
{
    if (!file || width < 1 || height < 1 || !pixels || int64_t(strideBytes) < int64_t(width) * 4) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!png) {
        errno = ENOMEM;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        errno = ENOMEM;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A pixel 0x00RRGGBB is B, G, R, 0 in memory on a little-endian machine
    // and 0, R, G, B on a big-endian one.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, base + std::ptrdiff_t(y) * strideBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace picture
