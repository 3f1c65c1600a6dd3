/*
 * Loading a picture: the platform's picture loader decodes the file straight
 * into a surface bitmap, made once it knows the size. A load that fails after
 * the bitmap was made deletes it again.
 *
 * Making a surface and reaching its pixels belong to the picture service,
 * not to the graphics library's classic entries, so those two calls go to
 * the platform directly; deleting the bitmap is a gdi32 call like any other
 * and goes through the binding table.
 */
#include "component/binding/entries.h"
#include "component/method_guard.h"
#include "component/picture.h"
#include "platform/automation/error_info.h"
#include "platform/picture/picture_file.h"

namespace kanvo {

namespace {

// The picture that owns made; when it cannot be had, made is deleted.
PictureRef adopt(HBITMAP made)
{
    try {
        return std::make_shared<Picture>(made);
    } catch (...) {
        binding::callEntry(binding::gdi32::DeleteObject, made);
        throw;
    }
}

} // namespace

Picture::~Picture()
{
    try {
        binding::callEntry(binding::gdi32::DeleteObject, bitmap_);
    } catch (...) {
        // The table could not reach gdi32: nothing more can be freed.
    }
}

bool Picture::pixels(SurfacePixels* out) const
{
    return GetSurfacePixels(bitmap_, out) != FALSE;
}

PictureRef loadPicture(const std::string& path, HRESULT* failure)
{
    HBITMAP made = 0;
    // Resolve the entry before the loader runs: a binding failure must not
    // be thrown through the loader's frames.
    binding::gdi32::DeleteObject.function();
    auto allocate = [&made](int32_t width, int32_t height, int32_t* strideBytes) -> uint32_t* {
        // The loader writes every pixel of a picture it returns.
        made = CreateSurfaceBitmapUnfilled(width, height);
        SurfacePixels surface{};
        if (!made || !GetSurfacePixels(made, &surface)) return nullptr;
        *strideBytes = surface.strideBytes;
        return surface.pixels;
    };
    picture::LoadStatus status = picture::loadPictureFile(path.c_str(), allocate);
    if (status == picture::LoadStatus::ok && made) return adopt(made);
    if (made) binding::callEntry(binding::gdi32::DeleteObject, made);
    *failure = status == picture::LoadStatus::fileNotFound ? raiseError(KANVO_E_FILENOTFOUND, u"File not found")
                                                           : raiseError(KANVO_E_INVALIDPICTURE, u"Invalid picture");
    return nullptr;
}

PictureRef newPicture(int32_t width, int32_t height, HRESULT* failure)
{
    binding::gdi32::DeleteObject.function();
    HBITMAP made = CreateSurfaceBitmap(width, height);
    if (!made) {
        *failure = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? raiseError(kOutOfMemory, u"Out of memory")
                                                             : raiseError(kInvalidCall, kInvalidCallText);
        return nullptr;
    }
    return adopt(made);
}

} // namespace kanvo
