/*
 * AtomicOutput (atomic_output.h).
 */
#include "platform/files/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_names.h"

namespace files {
namespace {

// Closes a descriptor, retrying nothing: after EINTR the descriptor is gone
// on Linux, and a second close could hit another thread's new descriptor.
int closeDescriptor(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

} // namespace

mode_t newFileMode()
{
    // The status file tells the umask without setting it: setting it to read
    // it would hand every other thread's new files a wrong mode meanwhile.
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got > 0) {
            text[got] = '\0';
            if (const char* line = std::strstr(text, "\nUmask:")) {
                char* end = nullptr;
                unsigned long mask = std::strtoul(line + 7, &end, 8);
                if (end != line + 7) return mode_t(0666 & ~mask);
            }
        }
    }
    // FIXME: without /proc the umask is not known; this is the usual one.
    return 0644;
}

int checkReplaceable(const char* target)
{
    struct stat info;
    // A missing folder on the way also reads as ENOENT here; creating the
    // temporary then tells.
    if (::lstat(target, &info) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return 0;
    return S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
}

int AtomicOutput::open(const std::string& target)
{
    discard();
    if (target.empty()) return ENOENT;
    if (int err = checkReplaceable(target.c_str())) return err;
    const std::string folder = folderOf(target);
    for (int draw = 0; draw < kTemporaryNameDraws; ++draw) {
        std::string temporary = temporaryNameIn(folder);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            target_ = target;
            temporary_ = std::move(temporary);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

FILE* AtomicOutput::stream()
{
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    if (!stream_ && fd_ < 0) errno = EBADF;
    return stream_;
}

int AtomicOutput::publish(mode_t mode)
{
    if (fd_ < 0) return EBADF;
    int err = 0;
    // A write that failed earlier leaves only the stream's error flag; errno
    // still tells why, as nothing since has failed.
    if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) err = errno ? errno : EIO;
    if (!err && ::fchmod(fd_, mode) != 0) err = errno;
    int closed = stream_ ? (std::fclose(stream_) == 0 ? 0 : errno) : closeDescriptor(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!err) err = closed;
    if (!err && ::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
    if (err) ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
    return err;
}

void AtomicOutput::discard()
{
    if (fd_ < 0) return;
    if (stream_) std::fclose(stream_);
    else ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
}

} // namespace files
