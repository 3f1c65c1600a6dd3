/*
 * AtomicOutput (platform/files/atomic_output.h) on Windows. The temporary
 * is created with CREATE_NEW (never an existing file) and shared with no
 * one until it is published; publishing flushes it to disk and moves it
 * over the target in one step (MoveFileEx with MOVEFILE_REPLACE_EXISTING).
 * The descriptor is the C runtime's, over the file's handle, in binary
 * mode. Windows has no permission bits to give: the mode is not used.
 */
#include "platform/files/atomic_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/file_names.h"
#include "platform/windows/system_errors.h"

namespace files {

mode_t newFileMode() { return mode_t(0666); }

int checkReplaceable(const char* target)
{
    DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        // A missing folder on the way also passes here; creating the
        // temporary then tells.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : errnoFromSystem(code);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    // A device name (NUL, COM1...) answers with attributes too.
    HANDLE existing = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return 0;
    DWORD type = GetFileType(existing);
    CloseHandle(existing);
    return type == FILE_TYPE_DISK ? 0 : EEXIST;
}

int AtomicOutput::open(const std::string& target)
{
    discard();
    if (target.empty()) return ENOENT;
    if (int err = checkReplaceable(target.c_str())) return err;
    const std::string folder = folderOf(target);
    for (int draw = 0; draw < kTemporaryNameDraws; ++draw) {
        std::string temporary = temporaryNameIn(folder);
        HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            return errnoFromSystem(code);
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(file);
            DeleteFileA(temporary.c_str());
            return EMFILE;
        }
        fd_ = fd;
        target_ = target;
        temporary_ = std::move(temporary);
        return 0;
    }
    return EEXIST;
}

FILE* AtomicOutput::stream()
{
    if (!stream_ && fd_ >= 0) stream_ = _fdopen(fd_, "wb");
    if (!stream_ && fd_ < 0) errno = EBADF;
    return stream_;
}

int AtomicOutput::publish(mode_t)
{
    if (fd_ < 0) return EBADF;
    int err = 0;
    if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) err = errno ? errno : EIO;
    if (!err) {
        HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
        if (!FlushFileBuffers(file)) err = lastSystemErrno();
    }
    int closed = stream_ ? (std::fclose(stream_) == 0 ? 0 : errno) : (_close(fd_) == 0 ? 0 : errno);
    stream_ = nullptr;
    fd_ = -1;
    if (!err) err = closed;
    if (!err && !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = lastSystemErrno();
    if (err) DeleteFileA(temporary_.c_str());
    temporary_.clear();
    target_.clear();
    return err;
}

void AtomicOutput::discard()
{
    if (fd_ < 0) return;
    if (stream_) std::fclose(stream_);
    else _close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    DeleteFileA(temporary_.c_str());
    temporary_.clear();
    target_.clear();
}

} // namespace files
