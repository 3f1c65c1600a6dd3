/*
 * A file read by offset, for readers that check a format's headers against
 * the file's length before they read its body.
 *
 *   files::InputFile file;
 *   if (int err = file.open(path)) return err;
 *   if (int err = file.readAt(header, sizeof header, 0)) return err;
 *
 * Only a regular file opens: a folder, a FIFO or a device is refused with
 * EINVAL without being waited on, since it has no length to check against
 * or might never end. Every call returns 0 or an errno value; none throws.
 * The file closes with the object. platform/windows/ holds the Windows
 * branch.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace files {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int open(const char* path);
    // The file's length in bytes, as it was when opened.
    uint64_t size() const { return size_; }
    // Exactly count bytes at offset; EINVAL when the file ends first.
    int readAt(void* buffer, size_t count, uint64_t offset) const;

private:
#ifdef _WIN32
    void* handle_ = nullptr; // the system's HANDLE, null when closed
#else
    int fd_ = -1;
#endif
    uint64_t size_ = 0;
};

} // namespace files
