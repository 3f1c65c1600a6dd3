/*
 * file_names.h on Windows: either slash separates folders, and the random
 * bits come from the C runtime's rand_s (the system's random source).
 */
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/files/file_names.h"

#include <windows.h>

#include <atomic>

namespace files {

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint64_t randomBits()
{
    unsigned int high = 0, low = 0;
    if (rand_s(&high) == 0 && rand_s(&low) == 0) return uint64_t(high) << 32 | low;
    static std::atomic<uint64_t> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return (uint64_t(now.QuadPart) << 20) ^ (uint64_t(GetCurrentProcessId()) << 40) ^ counter.fetch_add(1);
}

} // namespace files
