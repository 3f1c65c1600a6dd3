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

// One live object for as long as it exists. Declared as an object's first
// member it is destroyed last, so the library counts as in use until the
// rest of the object (a ctlKanvo freeing its context and pictures) is gone.
class LiveObject {
public:
    LiveObject() { objectCreated(); }
    ~LiveObject() { objectDestroyed(); }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

} // namespace kanvo
