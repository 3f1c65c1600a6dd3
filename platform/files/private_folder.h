/*
 * A private folder for a save's intermediate files.
 *
 * PrivateFolder makes a new folder, mode 0700, beside a target (so it is on
 * the target's file system and nothing is copied when a file moves out of
 * it), checks that what it opened is that folder (ours, a folder, closed to
 * group and others) and holds it open. Files inside are made and reached
 * through that descriptor, never by a name in the folder around it, which
 * others may be able to write: someone who renames or replaces the private
 * folder meanwhile changes nothing we read. pathOf() gives a name for code
 * that takes names only (the converters): /proc/self/fd/N/<leaf>, which
 * resolves through the descriptor, or the folder's own name where /proc is
 * not mounted.
 *
 * The folder goes with everything in it when the object goes, or at remove().
 * Every call returns 0 or an errno value; none throws.
 *
 * On Windows (platform/windows/private_folder.cpp) the folder is made with
 * an access list of its owner alone and held open without sharing its
 * deletion, so no one can rename or remove it while the save runs; files
 * inside are reached by their names in it, and pathOf() is such a name.
 */
#pragma once

#include <string>

namespace files {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes ".kanvo-XXXXXX" in the folder of target (a path; a bare name
    // means the current folder). EEXIST when no free name was found.
    int create(const std::string& target);
    // Creates leaf inside, exclusively, mode 0600; its descriptor in *fd.
    int createFile(const std::string& leaf, int* fd);
    // Removes leaf inside the folder.
    int removeFile(const std::string& leaf);
    // A name by which code outside reaches leaf inside the folder.
    std::string pathOf(const std::string& leaf) const;
    // Removes everything inside, then the folder.
    void remove();

#ifndef _WIN32
    int descriptor() const { return fd_; }
#endif
    const std::string& path() const { return path_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr; // the system's HANDLE of the folder, null when none
#else
    int fd_ = -1;
    bool throughProc_ = false;
#endif
    std::string path_;
};

} // namespace files
