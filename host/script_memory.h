/*
 * The memory a page's script may hold in one value: the longest string and
 * the largest array it can make. KANVO_SCRIPT_MEMORY (bytes, read once per
 * process) sets it; 0 or text that is not a number gives the default of
 * 256 MiB. Growing past it is error 7 "Out of memory" in the script, long
 * before the process itself would run out.
 */
#pragma once

#include <cstddef>

namespace host {

constexpr size_t kDefaultScriptMemory = size_t(256) << 20;

size_t scriptMemoryLimit();

// Throws ScriptError 7 when a value of this many bytes passes the limit.
void checkScriptMemory(size_t bytes);
// The same for a string of this many 16-bit units.
void checkStringLength(size_t units);

} // namespace host
