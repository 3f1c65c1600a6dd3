/*
 * The surface view reads the picture's pixels through the binding table,
 * like every other platform call of the component.
 */
#include "component/kanvo_state.h"
#include "component/surface_view.h"

bool KanvoSurfaceView::pixels(const ctlKanvo& object, SurfacePixels* out)
{
    const kanvo::PictureRef& picture = object.state_->surfaceHandle;
    try {
        return picture && picture->pixels(out);
    } catch (...) {
        return false;
    }
}
