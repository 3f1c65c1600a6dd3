/*
 * Picture files: the loader turns a BMP, GIF, JPEG or PNG file into 32-bit
 * pixels, the saver writes pixels as a 24-bit BMP file. Files are outside
 * input: sizes are checked for overflow before anything is allocated and the
 * pixel count is bounded by the setting KANVO_MAX_PIXELS (default 100,000,000).
 */
#ifndef KANVO_PLATFORM_PICTURE_FILE_H
#define KANVO_PLATFORM_PICTURE_FILE_H

#include <cstdint>
#include <functional>

namespace picture {

enum class LoadStatus {
    ok,
    fileNotFound,   // the file cannot be opened
    invalidPicture, // not a picture we can decode: unknown format, damaged, truncated, too large
};

// Where decoded pixels go: called once with the picture's size (both >= 1,
// their product within the limit) before any pixel is decoded; returns the
// first row of a top-down 32-bit buffer (pixel 0x00RRGGBB) and its row
// stride in bytes, or nullptr when it cannot allocate (the load then fails
// as invalidPicture).
using PixelAllocator = std::function<uint32_t*(int32_t width, int32_t height, int32_t* strideBytes)>;

// Decodes the first image of a file. Transparency and alpha are composed
// over white.
LoadStatus loadPictureFile(const char* path, const PixelAllocator& allocate);

// The pixel limit in force (KANVO_MAX_PIXELS, read once).
uint64_t maxPixels();

// Writes a 24-bit BMP (14-byte file header, 40-byte info header, bottom-up
// rows padded to 4 bytes, resolution fields 0) to an open descriptor.
// Returns false when a write fails.
bool writeBmp24(int fd, int32_t width, int32_t height, const uint32_t* pixels, int32_t strideBytes);

} // namespace picture

#endif
