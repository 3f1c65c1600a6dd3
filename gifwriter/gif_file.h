// Writes an indexed picture as a GIF89a file through giflib's encoder. The
// file is published whole (platform/files/atomic_output.h): written under an
// exclusive temporary name beside the target and renamed over it only when
// complete, so a failure leaves no partial file and an existing target
// untouched, and a target that is not a regular file is refused.
#pragma once

#include "gifwriter/images.h"

#include <string>

namespace gifwriter {

// Returns 0 on success, else an errno value (that of the failed system call,
// EIO when the encoder fails for another reason).
int writeGifFile(const std::string& path, const IndexedImage& image);

} // namespace gifwriter
