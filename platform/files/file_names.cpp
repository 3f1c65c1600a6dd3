/*
 * file_names.h.
 */
#include "platform/files/file_names.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace files {

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string asFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string temporaryFolder()
{
    const char* value = std::getenv("TMPDIR");
    return asFolder(value && *value ? value : "/tmp");
}

uint32_t processId() { return static_cast<uint32_t>(getpid()); }

int createNewFile(const char* path, int* fd)
{
    *fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    return *fd < 0 ? errno : 0;
}

uint64_t randomBits()
{
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == ssize_t(sizeof bits)) return bits;
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint64_t(now.tv_nsec) << 20) ^ (uint64_t(now.tv_sec) << 44) ^ (uint64_t(getpid()) << 32) ^
           counter.fetch_add(1);
}

} // namespace files
