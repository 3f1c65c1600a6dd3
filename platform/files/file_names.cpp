/*
 * file_names.h.
 */
#include "platform/files/file_names.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace files {

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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
