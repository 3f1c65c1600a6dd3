/*
 * loadPictureFile: opens the file, tells its format by its first bytes (never
 * by its name) and hands it to that format's decoder. The decoders read a
 * stdio stream; memory is read through the same streams (fmemopen), so both
 * entries share every line of decoding.
 */
#include "platform/picture/decoders.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/picture_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Close-on-exec: the descriptor does not leak into programs the host
    // starts. Non-blocking: opening a named pipe must not wait for a writer;
    // it is refused below, and regular files read the same either way.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return LoadStatus::fileNotFound;
    StreamCloser closer{fdopen(fd, "rb")};
    if (!closer.file) {
        ::close(fd);
        return LoadStatus::fileNotFound;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return LoadStatus::fileNotFound;
    // Pipes and devices are no picture files: decoders seek, and an endless
    // stream must not keep a request reading.
    if (!S_ISREG(info.st_mode)) return LoadStatus::invalidPicture;
    std::setvbuf(closer.file, nullptr, _IOFBF, 64 * 1024);
    PictureStream stream{closer.file, uint64_t(info.st_size)};
    return decodeStream(stream, allocate);
}

LoadStatus loadPictureMemory(const uint8_t* data, size_t size, const PixelAllocator& allocate)
{
    if (!data || size == 0) return LoadStatus::invalidPicture;
    StreamCloser closer{fmemopen(const_cast<uint8_t*>(data), size, "rb")};
    if (!closer.file) return LoadStatus::invalidPicture;
    return decodeStream(PictureStream{closer.file, size}, allocate);
}

} // namespace picture
