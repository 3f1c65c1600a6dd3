/*
 * A save as PNG: the surface's pixels go straight into the output file, with
 * no temporary BMP file and no outside library. The file is written beside
 * its name and renamed over it only when complete
 * (platform/files/atomic_output.h): a failed save leaves whatever was there.
 */
#ifndef KANVO_COMPONENT_SAVE_PNG_H
#define KANVO_COMPONENT_SAVE_PNG_H

#include <cstdint>
#include <string>

#include "component/picture.h"

namespace kanvo {

// Writes picture as a 24-bit PNG named path (in the system's file-name
// encoding). Returns 0, or the number of the save error that stopped it
// (save_errors.h).
int32_t savePng(const Picture& picture, const std::string& path);

} // namespace kanvo

#endif
