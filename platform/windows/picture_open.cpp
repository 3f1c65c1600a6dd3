/*
 * platform/picture/picture_open.h on Windows. Files open in binary mode
 * through the C runtime; Windows has no stream over memory, so memory is
 * copied into a temporary file that the system deletes when it is closed.
 */
#include "platform/picture/picture_open.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace picture {

LoadStatus openPictureFile(const char* path, std::FILE** file, uint64_t* size)
{
    std::FILE* stream = std::fopen(path, "rb");
    if (!stream) return LoadStatus::fileNotFound;
    struct _stati64 info;
    LoadStatus status = LoadStatus::ok;
    if (_fstati64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR)
        status = LoadStatus::fileNotFound;
    // Pipes and devices are no picture files: decoders seek, and an endless
    // stream must not keep a request reading.
    else if ((info.st_mode & _S_IFMT) != _S_IFREG || GetFileType(HANDLE(_get_osfhandle(_fileno(stream)))) != FILE_TYPE_DISK)
        status = LoadStatus::invalidPicture;
    if (status != LoadStatus::ok) {
        std::fclose(stream);
        return status;
    }
    std::setvbuf(stream, nullptr, _IOFBF, 64 * 1024);
    *file = stream;
    *size = uint64_t(info.st_size);
    return LoadStatus::ok;
}

std::FILE* openMemoryStream(const uint8_t* data, size_t size)
{
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH || !GetTempFileNameA(folder, "kvo", 0, name)) return nullptr;
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (!stream) {
        _close(fd);
        return nullptr;
    }
    if (std::fwrite(data, 1, size, stream) != size || std::fflush(stream) != 0 || std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

} // namespace picture
