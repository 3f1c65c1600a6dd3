/*
 * Outputs that appear whole or not at all.
 *
 * AtomicOutput writes a file under a temporary name beside its target and
 * renames it over the target only when it is complete; on any failure the
 * temporary goes and the target is left as it was. Readers of the target
 * see the old file or the new one, never part of either, and two writers of
 * one name each publish a whole file (the last rename wins).
 *
 *   AtomicOutput output;
 *   if (int err = output.open(path)) return err;
 *   ... write to output.descriptor() or output.stream() ...
 *   return output.publish();          // or let it go out of scope: nothing changes
 *
 * The temporary, ".kanvo-<12 hex digits>.tmp" in the target's folder, is
 * created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW: never an existing file,
 * a link or a FIFO that someone planted), readable by its owner only until it
 * is published; a taken name makes a new one. Publishing flushes the data to
 * disk before the rename, so that after a crash too the name holds a whole
 * file, and gives the file the mode a new file would get (0666 less the
 * umask) unless told otherwise.
 *
 * A target that exists and is not a regular file (a folder, a device, a FIFO,
 * a socket) is refused without being touched. A symbolic link at the target
 * is replaced by the new file; what it points to is never opened.
 *
 * Every call returns 0 or an errno value; none throws.
 */
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace files {

// The mode publish() gives by default: that of a new file, 0666 less the
// process's umask (read without changing it).
mode_t newFileMode();

// 0 when target may be replaced by a published file: nothing is there, a
// regular file or a symbolic link. EISDIR for a folder, EEXIST for any other
// kind of file; else the errno of looking (ENOENT when a folder on the way is
// missing, ENAMETOOLONG, EACCES...).
int checkReplaceable(const char* target);

class AtomicOutput {
public:
    AtomicOutput() = default;
    ~AtomicOutput() { discard(); }
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // Checks the target (checkReplaceable) and creates the temporary.
    int open(const std::string& target);
    // The temporary's descriptor; -1 before open() and after publish().
    int descriptor() const { return fd_; }
    // A stdio stream over the descriptor, made at the first call and owned
    // here; nullptr (errno set) when it cannot be made.
    FILE* stream();
    // Flushes the stream if there is one, syncs the data to disk, sets mode,
    // closes and renames over the target. On failure the temporary is removed.
    int publish(mode_t mode);
    int publish() { return publish(newFileMode()); }
    // Closes and removes the temporary, if any: the target stays as it was.
    void discard();

    const std::string& temporaryName() const { return temporary_; }

private:
    int fd_ = -1;
    FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;
};

} // namespace files
