/*
 * What keeps the library in use: live objects (Kanvo objects, type
 * information, references to the class object) and server locks.
 * DllCanUnloadNow answers from these counts.
 */
#pragma once

namespace kanvo {

void objectCreated();
void objectDestroyed();
void lockServer(bool lock);
bool moduleInUse();

} // namespace kanvo
