/*
 * picture_open.h over POSIX descriptors, with memory read through fmemopen.
 */
#include "platform/picture/picture_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picture {

LoadStatus openPictureFile(const char* path, std::FILE** file, uint64_t* size)
{
    // Close-on-exec: the descriptor does not leak into programs the host
    // starts. Non-blocking: opening a named pipe must not wait for a writer;
    // it is refused below, and regular files read the same either way.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return LoadStatus::fileNotFound;
    std::FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return LoadStatus::fileNotFound;
    }
    struct stat info;
    LoadStatus status = LoadStatus::ok;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) status = LoadStatus::fileNotFound;
    // Pipes and devices are no picture files: decoders seek, and an endless
    // stream must not keep a request reading.
    else if (!S_ISREG(info.st_mode)) status = LoadStatus::invalidPicture;
    if (status != LoadStatus::ok) {
        std::fclose(stream);
        return status;
    }
    std::setvbuf(stream, nullptr, _IOFBF, 64 * 1024);
    *file = stream;
    *size = uint64_t(info.st_size);
    return LoadStatus::ok;
}

std::FILE* openMemoryStream(const uint8_t* data, size_t size)
{
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

} // namespace picture
