/*
 * The surface view reads the picture's pixels through the binding table,
 * like every other platform call of the component.
 */
#include "component/kanvo_state.h"
#include "component/surface_view.h"

#include <mutex>

bool KanvoSurfaceView::pixels(const ctlKanvo& object, SurfacePixels* out)
{
    try {
        const std::lock_guard hold(object.state_->lock);
        const kanvo::PictureRef& picture = object.state_->surfaceHandle;
        return picture && picture->pixels(out);
    } catch (...) {
        return false;
    }
}
