/*
 * PrivateFolder (platform/files/private_folder.h) on Windows. The folder is
 * made with an access list of its owner alone (owner_only.h), then opened
 * and checked: a folder, no link or junction, ours. The handle is held
 * without sharing deletion, so while the save runs no one can rename or
 * remove the folder, and its name keeps meaning our folder: files inside are
 * made, handed to the converters and removed by plain names in it. At the
 * end the folder is emptied, let go and removed by its name. (The handle
 * itself has no right to delete: the system's listing of a folder opens it
 * without sharing deletion, which a handle holding that right would refuse.)
 */
#include "platform/files/private_folder.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/files/file_names.h"
#include "platform/windows/owner_only.h"
#include "platform/windows/system_errors.h"

namespace files {

namespace {

// ".kanvo-" and six letters or digits, as mkdtemp draws them on Linux.
std::string folderName(const std::string& around)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = randomBits();
    std::string name = around + ".kanvo-";
    for (int i = 0; i < 6; ++i, bits /= 62) name += kLetters[bits % 62];
    return name;
}

// The folder held open, never shared for deletion.
HANDLE holdFolder(const std::string& name)
{
    return CreateFileA(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool isPlainFolder(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

int PrivateFolder::create(const std::string& target)
{
    remove();
    OwnerOnlySecurity security;
    if (!security.attributes()) return EACCES;
    const std::string around = folderOf(target);
    for (int draw = 0; draw < kTemporaryNameDraws; ++draw) {
        std::string name = folderName(around);
        if (!CreateDirectoryA(name.c_str(), security.attributes())) {
            DWORD code = GetLastError();
            if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
            return errnoFromSystem(code);
        }
        HANDLE folder = holdFolder(name);
        if (folder == INVALID_HANDLE_VALUE) {
            int err = lastSystemErrno();
            RemoveDirectoryA(name.c_str());
            return err;
        }
        // Between the two calls someone with write access to the folder
        // around could have put another folder, or a junction, in its place.
        if (!isPlainFolder(folder) || !ownedBy(folder, security.user())) {
            CloseHandle(folder);
            return EACCES;
        }
        handle_ = folder;
        path_ = std::move(name);
        return 0;
    }
    return EEXIST;
}

int PrivateFolder::createFile(const std::string& leaf, int* fd)
{
    if (!handle_) return EBADF;
    OwnerOnlySecurity security;
    if (!security.attributes()) return EACCES;
    // Temporary: the system keeps it in memory as far as it can, as it is
    // read back at once and removed.
    HANDLE file = CreateFileA(pathOf(leaf).c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastSystemErrno();
    *fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (*fd < 0) {
        CloseHandle(file);
        DeleteFileA(pathOf(leaf).c_str());
        return EMFILE;
    }
    return 0;
}

int PrivateFolder::removeFile(const std::string& leaf)
{
    if (!handle_) return EBADF;
    return DeleteFileA(pathOf(leaf).c_str()) ? 0 : lastSystemErrno();
}

std::string PrivateFolder::pathOf(const std::string& leaf) const { return path_ + "\\" + leaf; }

void PrivateFolder::remove()
{
    if (!handle_) return;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA(pathOf("*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::string leaf = entry.cFileName;
            if (leaf == "." || leaf == "..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(pathOf(leaf).c_str());
            else DeleteFileA(pathOf(leaf).c_str());
        } while (FindNextFileA(listing, &entry));
        FindClose(listing);
    }
    CloseHandle(handle_);
    RemoveDirectoryA(path_.c_str());
    handle_ = nullptr;
    path_.clear();
}

} // namespace files
