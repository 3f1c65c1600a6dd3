/*
 * A read-only look at a ctlKanvo object's drawing surface, for tests and
 * benchmarks that compare pixels. Not part of the automation interface.
 */
#ifndef KANVO_COMPONENT_SURFACE_VIEW_H
#define KANVO_COMPONENT_SURFACE_VIEW_H

#include "component/ctl_kanvo.h"
#include "platform/gdi/gdi.h"

struct KanvoSurfaceView {
    // The pixels of the picture the object holds (through surfaceHandle,
    // so also after kanvClearBuffer); false when it holds none.
    static bool pixels(const ctlKanvo& object, SurfacePixels* out);
};

#endif
