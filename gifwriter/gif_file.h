// Writes an indexed picture as a GIF89a file through giflib's encoder. The
// file is written under a temporary name beside the target, created
// exclusively, and renamed over the target only when it is complete, so a
// failure leaves no partial file and leaves an existing target untouched.
#pragma once

#include "gifwriter/images.h"

#include <string>

namespace gifwriter {

// Returns 0 on success, else an errno value (that of the failed system call,
// EIO when the encoder fails for another reason).
int writeGifFile(const std::string& path, const IndexedImage& image);

} // namespace gifwriter
