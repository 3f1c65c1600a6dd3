/*
 * The canvas: loading an image into an off-screen surface (kanvLoadImage),
 * making a blank one (kanvNewImage), releasing it (kanvClearBuffer), the
 * whitening kanvCopyBMP, the picture's size, and the memory context they
 * share.
 *
 * The screen context is released as soon as the memory context is made, and
 * a memory context that a new one replaces is deleted, so no context is left
 * behind. As a result kanvCopyBMP always finds the surface free (a bitmap
 * can be selected into one context only) and always whitens the picture
 * itself.
 */
#include "component/bstr_text.h"
#include "component/kanvo_state.h"
#include "component/method_guard.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/pixel_limit.h"

using namespace binding;

void ctlKanvo::State::replaceMemoryDC()
{
    screenWindow = callEntry(user32::GetDesktopWindow);
    HDC screen = callEntry(user32::GetDC, screenWindow);
    HDC made = callEntry(gdi32::CreateCompatibleDC, screen);
    callEntry(user32::ReleaseDC, screenWindow, screen);
    deleteMemoryDC();
    memoryDC = made;
}

void ctlKanvo::State::takePicture(const kanvo::PictureRef& picture)
{
    loadedPicture = picture;
    replaceMemoryDC();
    previousObject = 0;
    surfaceHandle = picture;
    imageLoaded = -1;
    resetTextSettings();
}

void ctlKanvo::State::deleteMemoryDC()
{
    if (!memoryDC) return;
    HDC dc = memoryDC;
    memoryDC = 0;
    callEntry(gdi32::DeleteDC, dc);
}

// The name is opened in the system's file-name encoding (bstr_text.h). A new
// memory context replaces the earlier one; nothing is selected into it yet.
HRESULT ctlKanvo::kanvLoadImage(BSTR* imageName)
{
    if (!imageName) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        std::u16string_view name = kanvo::viewOf(*imageName);
        // A NUL inside the name would cut it short and open another file.
        if (name.find(u'\0') != std::u16string_view::npos) return raiseError(KANVO_E_FILENOTFOUND, u"File not found");
        HRESULT failure = S_OK;
        kanvo::PictureRef loaded = kanvo::loadPicture(kanvo::toFileName(name), &failure);
        if (!loaded) return failure;
        state_->takePicture(loaded);
        return S_OK;
    });
}

// A new picture as a load makes one, painted with a brush of color through
// the platform (so colour references mean what they mean to the drawing
// methods). A size below 1 or beyond the pixel limit kanvLoadImage applies
// is refused with error 5 and changes nothing.
HRESULT ctlKanvo::kanvNewImage(int32_t* width, int32_t* height, int32_t* color)
{
    if (kanvo::anyNull(width, height, color)) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        if (!picture::sizeWithinLimit(*width, *height, picture::maxPixels()))
            return raiseError(kanvo::kInvalidCall, kanvo::kInvalidCallText);
        HRESULT failure = S_OK;
        kanvo::PictureRef made = kanvo::newPicture(*width, *height, &failure);
        if (!made) return failure;
        State& s = *state_;
        s.takePicture(made);
        s.selectSurface();
        HBRUSH brush = callEntry(gdi32::CreateSolidBrush, static_cast<COLORREF>(*color));
        HGDIOBJ old = callEntry(gdi32::SelectObject, s.memoryDC, brush);
        callEntry(gdi32::PatBlt, s.memoryDC, 0, 0, *width, *height, PATCOPY);
        callEntry(gdi32::SelectObject, s.memoryDC, old);
        callEntry(gdi32::DeleteObject, brush);
        return S_OK;
    });
}

namespace {

// One side of the loaded picture; 0 when none is loaded.
HRESULT pictureSide(const ctlKanvo::State& s, int32_t SurfacePixels::*side, int32_t* result)
{
    SurfacePixels surface{};
    *result = s.loadedPicture && s.loadedPicture->pixels(&surface) ? surface.*side : 0;
    return S_OK;
}

} // namespace

HRESULT ctlKanvo::get_kanvWidth(int32_t* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] { return pictureSide(*state_, &SurfacePixels::width, result); });
}

HRESULT ctlKanvo::get_kanvHeight(int32_t* result)
{
    if (!result) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] { return pictureSide(*state_, &SurfacePixels::height, result); });
}

// With a live context: select the surface, try to delete it (the platform
// refuses, as it is selected; the bitmap goes with the picture), delete the
// context. The picture lives on through surfaceHandle until the next load.
HRESULT ctlKanvo::kanvClearBuffer()
{
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (s.memoryDC) {
            callEntry(gdi32::SelectObject, s.memoryDC, s.surfaceBitmap());
            callEntry(gdi32::DeleteObject, s.surfaceBitmap());
            s.deleteMemoryDC();
        }
        s.loadedPicture.reset();
        s.imageLoaded = 0;
        s.resetTextSettings();
        return S_OK;
    });
}

// Whitens the pixels with x and y both below 100 on a context of its own,
// then deletes that context: until the next load the object has no context.
// The two names are never read.
HRESULT ctlKanvo::kanvCopyBMP(BSTR*, BSTR*)
{
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.replaceMemoryDC();
        s.surfaceHandle = s.loadedPicture;
        s.previousObject = callEntry(gdi32::SelectObject, s.memoryDC, s.surfaceBitmap());
        callEntry(gdi32::PatBlt, s.memoryDC, 0, 0, 100, 100, WHITENESS);
        callEntry(gdi32::SelectObject, s.memoryDC, s.previousObject);
        s.deleteMemoryDC();
        return S_OK;
    });
}
