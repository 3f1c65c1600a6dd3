/*
 * A file descriptor closed on every way out, and a write of a whole buffer.
 *
 *   files::Descriptor fd(::open(...));
 *   if (int err = files::writeAll(fd.get(), text.data(), text.size())) return err;
 *   if (!fd.close()) return errno;   // a close may report a failed write
 */
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace files {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; false (errno set) when the close reports a failed write.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes size bytes of data, carrying on after short and interrupted writes.
// 0, or the errno of the write that failed (ENOSPC for one that takes
// nothing).
inline int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? errno : ENOSPC;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return 0;
}

} // namespace files
