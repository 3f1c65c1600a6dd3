/*
 * file_names.h on Windows: either slash separates folders, the random bits
 * come from the C runtime's rand_s (the system's random source), and a new
 * file is the system's CREATE_NEW with an access list of its owner alone.
 */
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/files/file_names.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>

#include "platform/windows/owner_only.h"
#include "platform/windows/system_errors.h"

namespace files {

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string asFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string temporaryFolder()
{
    char folder[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    return length > 0 && length <= MAX_PATH ? asFolder(std::string(folder, length)) : std::string();
}

uint32_t processId() { return static_cast<uint32_t>(GetCurrentProcessId()); }

int createNewFile(const char* path, int* fd)
{
    *fd = -1;
    OwnerOnlySecurity security;
    if (!security.attributes()) return EACCES;
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastSystemErrno();
    *fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (*fd < 0) {
        CloseHandle(file);
        DeleteFileA(path);
        return EMFILE;
    }
    return 0;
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
