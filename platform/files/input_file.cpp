/*
 * InputFile (input_file.h) over POSIX descriptors.
 */
#include "platform/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {

InputFile::~InputFile()
{
    if (fd_ >= 0) ::close(fd_);
}

int InputFile::open(const char* path)
{
    if (fd_ >= 0) return EBUSY;
    // Non-blocking so that a FIFO is refused below instead of waiting for a writer.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info;
    int err = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (err) {
        ::close(fd);
        return err;
    }
    fd_ = fd;
    size_ = uint64_t(info.st_size);
    return 0;
}

int InputFile::readAt(void* buffer, size_t count, uint64_t offset) const
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        ssize_t got = ::pread(fd_, p, count, off_t(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return EINVAL;
        p += got;
        count -= size_t(got);
        offset += uint64_t(got);
    }
    return 0;
}

} // namespace files
