/*
 * The picture object: what the picture loader makes of an image file, a
 * bitmap of 32-bit pixels whose default property is its handle. It is
 * shared by reference count; ctlKanvo holds it twice (loadedPicture and
 * surfaceHandle), and the bitmap is deleted once, when the last reference
 * goes. The bitmap is made and deleted through the binding table.
 */
#ifndef KANVO_COMPONENT_PICTURE_H
#define KANVO_COMPONENT_PICTURE_H

#include <memory>
#include <string>

#include "platform/automation/automation.h"
#include "platform/gdi/gdi.h"

namespace kanvo {

class Picture {
public:
    explicit Picture(HBITMAP bitmap) : bitmap_(bitmap) {}
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The default property: the bitmap handle.
    HBITMAP handle() const { return bitmap_; }

    // The bitmap's current pixels; false when the platform cannot give them.
    bool pixels(SurfacePixels* out) const;

private:
    HBITMAP bitmap_;
};

using PictureRef = std::shared_ptr<Picture>;

// Loads an image file (its name in the system's file-name encoding). On
// failure returns null with the automation error raised in *failure: "File
// not found" (0x800A0035) for a file that cannot be opened, "Invalid
// picture" (0x800A01E1) for one that cannot be decoded. Binding failures
// throw as usual.
PictureRef loadPicture(const std::string& path, HRESULT* failure);

// A new white picture of width x height (a size the pixel limit allows). On
// failure returns null with the error raised in *failure: "Out of memory"
// (0x800A0007) when the pixels cannot be had, "Invalid procedure call or
// argument" (0x800A0005) for a size the surface cannot hold.
PictureRef newPicture(int32_t width, int32_t height, HRESULT* failure);

} // namespace kanvo

#endif
