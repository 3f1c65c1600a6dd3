/*
 * The system's error codes (GetLastError) as the errno values that Kanvo's
 * file helpers return on both platforms.
 */
#pragma once

#include <windows.h>

namespace files {

// ENOENT, EACCES, EEXIST, ENOSPC, ENAMETOOLONG, EINVAL, ENOMEM, EBUSY for
// the codes that mean them; EIO for any other.
int errnoFromSystem(DWORD code);

// errnoFromSystem(GetLastError()).
int lastSystemErrno();

} // namespace files
