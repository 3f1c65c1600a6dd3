/*
 * loadPictureFile: opens the file, tells its format by its first bytes (never
 * by its name) and hands it to that format's decoder. The decoders read a
 * stdio stream; memory is read through the same streams (picture_open.h), so
 * both entries share every line of decoding.
 */
#include "platform/picture/decoders.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/picture_memory.h"
#include "platform/picture/picture_open.h"

#include <cstring>

namespace picture {

namespace {

enum class Format { unknown, bmp, gif, jpeg, png };

Format sniff(const unsigned char* magic, size_t length)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 2 && magic[0] == 'B' && magic[1] == 'M') return Format::bmp;
    if (length >= 4 && std::memcmp(magic, "GIF8", 4) == 0) return Format::gif;
    // The start-of-image marker alone: libjpeg skips stray bytes before the next one.
    if (length >= 2 && magic[0] == 0xFF && magic[1] == 0xD8) return Format::jpeg;
    if (length >= 8 && std::memcmp(magic, kPng, 8) == 0) return Format::png;
    return Format::unknown;
}

LoadStatus decodeStream(const PictureStream& stream, const PixelAllocator& allocate)
{
    unsigned char magic[8];
    size_t length = std::fread(magic, 1, sizeof magic, stream.file);
    if (std::fseek(stream.file, 0, SEEK_SET) != 0) return LoadStatus::invalidPicture;
    switch (sniff(magic, length)) {
    case Format::bmp: return decodeBmp(stream, allocate);
    case Format::gif: return decodeGif(stream, allocate);
    case Format::jpeg: return decodeJpeg(stream, allocate);
    case Format::png: return decodePng(stream, allocate);
    case Format::unknown: break;
    }
    return LoadStatus::invalidPicture;
}

// Closes the stream on every way out of a load.
struct StreamCloser {
    std::FILE* file;
    ~StreamCloser()
    {
        if (file) std::fclose(file);
    }
};

} // namespace

LoadStatus loadPictureFile(const char* path, const PixelAllocator& allocate)
{
    if (!path || !*path) return LoadStatus::fileNotFound;
    std::FILE* file = nullptr;
    uint64_t size = 0;
    if (LoadStatus opened = openPictureFile(path, &file, &size); opened != LoadStatus::ok) return opened;
    StreamCloser closer{file};
    return decodeStream(PictureStream{file, size}, allocate);
}

LoadStatus loadPictureMemory(const uint8_t* data, size_t size, const PixelAllocator& allocate)
{
    if (!data || size == 0) return LoadStatus::invalidPicture;
    StreamCloser closer{openMemoryStream(data, size)};
    if (!closer.file) return LoadStatus::invalidPicture;
    return decodeStream(PictureStream{closer.file, size}, allocate);
}

} // namespace picture
