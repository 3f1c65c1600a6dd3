/*
 * The numbers a failed save writes on its error log's first line: the
 * script runtime's error numbers, which are also the low 16 bits of the
 * automation codes 0x800A.... The README lists them.
 */
#ifndef KANVO_COMPONENT_SAVE_ERRORS_H
#define KANVO_COMPONENT_SAVE_ERRORS_H

#include <cstdint>

namespace kanvo {

enum SaveError : int32_t {
    kSaveOutOfMemory = 7,       // "Out of memory"
    kSaveBadFileName = 52,      // the name holds a NUL, or a part longer than a file name can be
    kSaveFileNotFound = 53,     // a library, or the temporary file at its deletion, not found
    kSaveFileExists = 58,       // no free name for the save's private folder, or for the log
    kSaveDiskFull = 61,         // no room for the temporary or the output file
    kSavePathFileAccess = 75,   // a file cannot be made, written or deleted, or the output name is not a regular file
    kSavePathNotFound = 76,     // the output file's directory does not exist
    kSaveNoPicture = 91,        // nothing loaded: no picture to save
    kSaveEntryNotFound = 453,   // the library has no such entry point
    kSaveInvalidPicture = 481,  // the picture's pixels cannot be read, or the converter cannot take them
};

// The save error for a failed file operation's errno.
int32_t saveErrorOf(int error);

// The automation code of a runtime error number (0x800A0000 | number).
constexpr int32_t runtimeCode(int32_t number) { return static_cast<int32_t>(0x800A0000u | uint32_t(number)); }

} // namespace kanvo

#endif
