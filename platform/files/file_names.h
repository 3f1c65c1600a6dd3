/*
 * Small pieces the files helpers share.
 */
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace files {

// The folder part of a path, final '/' included; empty for a bare name.
std::string folderOf(const std::string& path);

// folder with a final separator, unless it has one already ('/' on Linux,
// either slash on Windows) or is empty.
std::string asFolder(std::string folder);

// The folder for a process's passing files, with its final separator:
// TMPDIR, else /tmp on Linux; the system's temporary folder on Windows.
std::string temporaryFolder();

// The current process's number, which seeds what processes must not share.
uint32_t processId();

// Creates path as a new file for writing, exclusively (never an existing
// file, a link or a FIFO someone planted), readable and writable by its owner
// only (mode 0600; on Windows an access list of the owner alone); its
// descriptor in *fd, in binary mode. 0 or an errno value.
int createNewFile(const char* path, int* fd);

// Whether a failed write's errno means there is no room: the disk, the
// user's quota or the file's size limit.
inline bool meansDiskFull(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

// Bits for a temporary name: from the system's random source, else from the
// clock, the process and a counter (an exclusive create settles the rest).
uint64_t randomBits();

// How many names an output's temporary draws before it gives up.
constexpr int kTemporaryNameDraws = 100;

// A fresh name for an output's temporary in folder: ".kanvo-<12 hex>.tmp".
inline std::string temporaryNameIn(const std::string& folder)
{
    char name[32];
    std::snprintf(name, sizeof name, ".kanvo-%012llx.tmp",
                  static_cast<unsigned long long>(randomBits() & 0xFFFFFFFFFFFFull));
    return folder + name;
}

} // namespace files
