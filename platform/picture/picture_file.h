/*
 * Picture files: the loader turns a BMP, GIF, JPEG or PNG file into 32-bit
 * pixels, the savers write pixels as a 24-bit BMP or PNG file. Files are outside
 * input: sizes are checked for overflow before anything is allocated and the
 * pixel count is bounded by the setting KANVO_MAX_PIXELS (default 50,000,000).
 */
#ifndef KANVO_PLATFORM_PICTURE_FILE_H
#define KANVO_PLATFORM_PICTURE_FILE_H

#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/picture/pixel_limit.h"

#ifdef _WIN32
// The C runtime's name for reading a character without the stream's lock.
#define getc_unlocked _getc_nolock
#endif

namespace picture {

enum class LoadStatus {
    ok,
    fileNotFound,   // the file cannot be opened
    invalidPicture, // not a picture we can decode: unknown format, damaged, truncated, too large
};

// Where decoded pixels go: called once with the picture's size (both >= 1,
// their product within the limit) after the file's headers are checked and
// before any pixel is decoded; returns the first row of a top-down 32-bit
// buffer (pixel 0x00RRGGBB) and its row stride in bytes (at least width * 4),
// or nullptr when it cannot allocate (the load then fails as
// invalidPicture). It should not throw; an exception counts as nullptr.
// The buffer stays the caller's: when decoding fails after the call, the
// load returns invalidPicture and the caller discards the buffer, whose
// pixels are then partly written. Every pixel of a successful load is
// written; the buffer need not be initialised.
using PixelAllocator = std::function<uint32_t*(int32_t width, int32_t height, int32_t* strideBytes)>;

// Decodes the first image of a file. The format comes from the first bytes,
// never from the name: BMP (1 to 32 bits, RLE4/RLE8, bit fields, OS/2 and
// Windows headers), GIF (the first image on its logical screen, which is
// widened to hold it; uncovered pixels white), JPEG (grey, colour, CMYK,
// YCCK, progressive) and PNG (all types and depths). Transparency and alpha
// are composed over white. A path that cannot be opened, or a directory,
// gives fileNotFound; a truncated file is invalidPicture.
LoadStatus loadPictureFile(const char* path, const PixelAllocator& allocate);

// Writes a 24-bit BMP (14-byte file header, 40-byte info header, bottom-up
// rows padded to 4 bytes, resolution fields 0) to an open descriptor.
// Returns false when a write fails.
bool writeBmp24(int fd, int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes);

// Writes a PNG of 8-bit RGB (no alpha, no palette, not interlaced, libpng's
// default filters and compression) to an open stream, rows top first.
// Returns false when libpng reports an error (a failed write among them;
// errno then tells why); the stream is left open and unflushed. Any size a
// surface has is written (libpng's own 1,000,000-pixel bound on a side is
// lifted to the format's).
bool writePng24(FILE* file, int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes);

} // namespace picture

#endif
