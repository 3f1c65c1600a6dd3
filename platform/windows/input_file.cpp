/*
 * InputFile (platform/files/input_file.h) over a system file handle: reads
 * by offset, so nothing depends on a shared file position.
 */
#include "platform/files/input_file.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/system_errors.h"

namespace files {

InputFile::~InputFile()
{
    if (handle_) CloseHandle(handle_);
}

int InputFile::open(const char* path)
{
    if (handle_) return EBUSY;
    // Others may read, write or delete meanwhile, as on Linux.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder does not open as a file: refused like a FIFO or a device.
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EINVAL;
        return lastSystemErrno();
    }
    LARGE_INTEGER bytes{};
    int err = GetFileType(file) != FILE_TYPE_DISK ? EINVAL : GetFileSizeEx(file, &bytes) ? 0 : lastSystemErrno();
    if (err) {
        CloseHandle(file);
        return err;
    }
    handle_ = file;
    size_ = uint64_t(bytes.QuadPart);
    return 0;
}

int InputFile::readAt(void* buffer, size_t count, uint64_t offset) const
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
        DWORD got = 0;
        if (!ReadFile(handle_, p, want, &got, &at)) {
            DWORD code = GetLastError();
            return code == ERROR_HANDLE_EOF ? EINVAL : errnoFromSystem(code);
        }
        if (got == 0) return EINVAL;
        p += got;
        count -= got;
        offset += got;
    }
    return 0;
}

} // namespace files
