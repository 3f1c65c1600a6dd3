/*
 * Opening the loader's input: the one step of loading that differs between
 * the platforms. This file's POSIX branch is picture_open.cpp; the Windows
 * branch is platform/windows/picture_open.cpp.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/picture/picture_file.h"

namespace picture {

// The file as a binary stdio stream, buffered for the decoders, and its
// length: fileNotFound when it cannot be opened or is a folder,
// invalidPicture when it is not a regular file (a pipe or a device, which
// would not end or cannot seek); ok otherwise, the stream then the caller's.
LoadStatus openPictureFile(const char* path, std::FILE** file, uint64_t* size);

// size bytes of memory read through a stdio stream; nullptr when it cannot
// be made. The stream is the caller's to close.
std::FILE* openMemoryStream(const uint8_t* data, size_t size);

} // namespace picture
