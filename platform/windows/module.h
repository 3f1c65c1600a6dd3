/*
 * The module this code was linked into: the DLL whose DllMain the system
 * called (module.cpp, part of the DLL itself), or the program when there
 * is none.
 */
#pragma once

#include <windows.h>

#include <string>

namespace windows {

// The handle DllMain was given at process attach; null in a program.
HMODULE thisModule();

// The module's file, full path as the system loaded it; false with the
// system's error code when it cannot be read.
bool modulePath(std::wstring& path, unsigned long& error);

} // namespace windows
