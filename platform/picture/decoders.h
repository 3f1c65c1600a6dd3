/*
 * The decoders behind loadPictureFile, one per format, each reading an open
 * stream from its first byte. Streams are regular files or memory, so their
 * size is known; decoders use it only to refuse early a file too short for
 * the pixels its header promises.
 */
#ifndef KANVO_PLATFORM_PICTURE_DECODERS_H
#define KANVO_PLATFORM_PICTURE_DECODERS_H

#include "platform/picture/picture_file.h"

#include <cstdint>
#include <cstdio>

namespace picture {

struct PictureStream {
    std::FILE* file;
    uint64_t size; // bytes
};

// Each returns ok or invalidPicture.
LoadStatus decodeBmp(const PictureStream& stream, const PixelAllocator& allocate);
LoadStatus decodeGif(const PictureStream& stream, const PixelAllocator& allocate);
LoadStatus decodeJpeg(const PictureStream& stream, const PixelAllocator& allocate);
LoadStatus decodePng(const PictureStream& stream, const PixelAllocator& allocate);

} // namespace picture

#endif
