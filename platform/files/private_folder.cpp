/*
 * PrivateFolder (private_folder.h).
 */
#include "platform/files/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_names.h"

namespace files {

namespace {

std::string procPathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether memory files can be made and reached through /proc: asked once,
// as the answer does not change while the process runs.
bool memoryFilesWork()
{
    static const bool work = [] {
        int fd = ::memfd_create("kanvo-probe", MFD_CLOEXEC);
        if (fd < 0) return false;
        bool reachable = ::access(procPathOf(fd).c_str(), R_OK) == 0;
        ::close(fd);
        return reachable;
    }();
    return work;
}

// One spare memory file per thread, kept from one save to the next: its
// pages are written over instead of being freed and allocated again, which
// costs more than writing them. A file larger than kLargestKept is not kept.
struct SpareMemoryFile {
    int fd = -1;
    ~SpareMemoryFile()
    {
        if (fd >= 0) ::close(fd);
    }
};
thread_local SpareMemoryFile spare;
constexpr off_t kLargestKept = off_t(64) << 20;

// A memory file to write from its start: the spare, or a new one; -1 with
// errno set.
int takeMemoryFile(const std::string& leaf)
{
    int fd = spare.fd;
    spare.fd = -1;
    if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return ::memfd_create(leaf.c_str(), MFD_CLOEXEC);
}

void giveBack(int fd)
{
    struct stat info;
    if (spare.fd < 0 && ::fstat(fd, &info) == 0 && info.st_size <= kLargestKept) {
        spare.fd = fd;
    } else {
        ::close(fd);
    }
}

} // namespace

int PrivateFolder::create(const std::string& target, Backing backing)
{
    remove();
    if (backing == Backing::memoryWherePossible && memoryFilesWork()) {
        inMemory_ = true;
        return 0;
    }
    std::string name = folderOf(target) + ".kanvo-XXXXXX";
    if (!::mkdtemp(name.data())) return errno;
    int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        ::rmdir(name.c_str());
        return err;
    }
    struct stat info;
    // Between mkdtemp and open someone with write access to the folder
    // around could have put another folder in its place.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        ::close(fd);
        return EACCES;
    }
    fd_ = fd;
    path_ = std::move(name);
    throughProc_ = ::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0;
    return 0;
}

int PrivateFolder::createFile(const std::string& leaf, int* fd)
{
    if (inMemory_) {
        for (const MemoryFile& file : memoryFiles_) {
            if (file.leaf == leaf) return EEXIST;
        }
        memoryFiles_.reserve(memoryFiles_.size() + 1);
        int held = takeMemoryFile(leaf);
        if (held < 0) return errno;
        // The caller closes its descriptor; ours keeps the file. Both share
        // one position, from which pathOf() tells where the file ends.
        *fd = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
        if (*fd < 0) {
            int err = errno;
            giveBack(held);
            return err;
        }
        memoryFiles_.push_back({leaf, held});
        return 0;
    }
    if (fd_ < 0) return EBADF;
    *fd = ::openat(fd_, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return *fd < 0 ? errno : 0;
}

int PrivateFolder::removeFile(const std::string& leaf)
{
    if (inMemory_) {
        auto file = std::find_if(memoryFiles_.begin(), memoryFiles_.end(),
                                 [&](const MemoryFile& f) { return f.leaf == leaf; });
        if (file == memoryFiles_.end()) return ENOENT;
        giveBack(file->fd);
        memoryFiles_.erase(file);
        return 0;
    }
    if (fd_ < 0) return EBADF;
    return ::unlinkat(fd_, leaf.c_str(), 0) == 0 ? 0 : errno;
}

std::string PrivateFolder::pathOf(const std::string& leaf) const
{
    if (inMemory_) {
        for (const MemoryFile& file : memoryFiles_) {
            if (file.leaf != leaf) continue;
            // A spare file may hold more from an earlier save: the file
            // ends where the writing has got to. A file that cannot be cut
            // there has no name to hand on.
            off_t end = ::lseek(file.fd, 0, SEEK_CUR);
            if (end < 0 || ::ftruncate(file.fd, end) != 0) return {};
            return procPathOf(file.fd);
        }
        return {};
    }
    if (throughProc_) return procPathOf(fd_) + "/" + leaf;
    return path_ + "/" + leaf;
}

void PrivateFolder::remove()
{
    for (const MemoryFile& file : memoryFiles_) giveBack(file.fd);
    memoryFiles_.clear();
    inMemory_ = false;
    if (fd_ < 0) return;
    // Empty it through the descriptor: only what is really inside goes.
    int listing = ::dup(fd_);
    if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (dirent* entry = ::readdir(dir)) {
            const char* leaf = entry->d_name;
            if (std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0) continue;
            if (::unlinkat(fd_, leaf, 0) != 0 && errno == EISDIR) ::unlinkat(fd_, leaf, AT_REMOVEDIR);
        }
        ::closedir(dir);
    } else if (listing >= 0) {
        ::close(listing);
    }
    // Remove the folder by name only while the name still means our folder.
    struct stat ours, named;
    if (::fstat(fd_, &ours) == 0 && ::lstat(path_.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino)
        ::rmdir(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    throughProc_ = false;
}

} // namespace files
