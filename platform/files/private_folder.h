/*
 * A private place for a save's intermediate files.
 *
 * Where the system has anonymous memory files (Linux's memfd_create) and
 * /proc, the files live in memory and nothing is made on disk: each file is
 * a memory file of its own, which only this process holds, and pathOf()
 * gives /proc/self/fd/N, which opens it afresh from its first byte. Nothing
 * else can reach such a file by a name, and nothing on any file system is
 * written, read or deleted for it. A removed memory file is kept as its
 * thread's spare (one a thread, up to 64 MB) and written over by that
 * thread's next file: new pages cost more than writing old ones.
 *
 * Elsewhere (or when asked for the disk), PrivateFolder makes a new folder,
 * mode 0700, beside a target (so it is on the target's file system and
 * nothing is copied when a file moves out of it), checks that what it opened
 * is that folder (ours, a folder, closed to group and others) and holds it
 * open. Files inside are made and reached through that descriptor, never by
 * a name in the folder around it, which others may be able to write: someone
 * who renames or replaces the private folder meanwhile changes nothing we
 * read. pathOf() gives a name for code that takes names only (the
 * converters): /proc/self/fd/N/<leaf>, which resolves through the
 * descriptor, or the folder's own name where /proc is not mounted.
 *
 * On Windows (platform/windows/private_folder.cpp) the folder is made with
 * an access list of its owner alone and held open without sharing its
 * deletion, so no one can rename or remove it while the save runs; files
 * inside are reached by their names in it, and pathOf() is such a name.
 * There the files are always on disk.
 *
 * The folder goes with everything in it when the object goes, or at remove().
 * Every call returns 0 or an errno value; none throws.
 */
#pragma once

#include <string>
#include <vector>

namespace files {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    enum class Backing { memoryWherePossible, disk };

    // In memory where possible (nothing is made, target is not looked at);
    // else makes ".kanvo-XXXXXX" in the folder of target (a path; a bare
    // name means the current folder). EEXIST when no free name was found.
    int create(const std::string& target, Backing backing = Backing::memoryWherePossible);
    // Creates leaf inside, exclusively, mode 0600; in *fd a descriptor of
    // its own, open for writing, which the caller closes.
    int createFile(const std::string& leaf, int* fd);
    // Removes leaf inside; ENOENT when there is none.
    int removeFile(const std::string& leaf);
    // A name by which code outside reaches leaf inside, once it is written.
    // In memory, only a file made by createFile has one (else the name is
    // empty), and the file ends where the writing through its descriptor
    // has got to.
    std::string pathOf(const std::string& leaf) const;
    // Removes everything inside, then the folder.
    void remove();

    bool inMemory() const { return inMemory_; }
#ifndef _WIN32
    // The folder on disk: its descriptor and name (-1 and empty in memory).
    int descriptor() const { return fd_; }
#endif
    const std::string& path() const { return path_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr; // the system's HANDLE of the folder, null when none
#else
    struct MemoryFile {
        std::string leaf;
        int fd;
    };

    int fd_ = -1;
    bool throughProc_ = false;
    std::vector<MemoryFile> memoryFiles_;
#endif
    std::string path_;
    bool inMemory_ = false;
};

} // namespace files
