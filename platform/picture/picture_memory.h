/*
 * Loading a picture from bytes in memory: the same decoders as
 * loadPictureFile, for the fuzz targets and for tests that build their
 * fixtures in memory.
 */
#ifndef KANVO_PLATFORM_PICTURE_MEMORY_H
#define KANVO_PLATFORM_PICTURE_MEMORY_H

#include "platform/picture/picture_file.h"

#include <cstddef>
#include <cstdint>

namespace picture {

// ok or invalidPicture (never fileNotFound); nothing is read outside
// data[0, size).
LoadStatus loadPictureMemory(const uint8_t* data, size_t size, const PixelAllocator& allocate);

} // namespace picture

#endif
