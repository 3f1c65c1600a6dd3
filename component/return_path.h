/*
 * The directory part of a path: everything up to and including its last
 * separator. Both "\" (the names scripts write) and "/" (this system's own
 * separator) count; a drive colon does not. Positions count as the script
 * runtime's 16-bit integers, so a separator at character 32,767 or later
 * does not fit and the answer is "overflow".
 */
#ifndef KANVO_COMPONENT_RETURN_PATH_H
#define KANVO_COMPONENT_RETURN_PATH_H

#include <optional>
#include <string_view>

namespace kanvo {

// The length of the directory part (0 when there is no separator), or
// nothing when it overflows.
std::optional<size_t> directoryLength(std::u16string_view fullName);

} // namespace kanvo

#endif
