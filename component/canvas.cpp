/*
 * The canvas: loading an image into an off-screen surface (kanvLoadImage),
 * releasing it (kanvClearBuffer), the whitening kanvCopyBMP, and the memory
 * context they share.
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

void ctlKanvo::State::deleteMemoryDC()
{
    if (!memoryDC) return;
    HDC dc = memoryDC;
    memoryDC = 0;
    callEntry(gdi32::DeleteDC, dc);
}

// The name is opened in its UTF-8 form, as this system names files. A new
// memory context replaces the earlier one; nothing is selected into it yet.
HRESULT ctlKanvo::kanvLoadImage(BSTR* imageName)
{
    if (!imageName) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        std::u16string_view name = kanvo::viewOf(*imageName);
        // A NUL inside the name would cut it short and open another file.
        if (name.find(u'\0') != std::u16string_view::npos) return raiseError(KANVO_E_FILENOTFOUND, u"File not found");
        HRESULT failure = S_OK;
        kanvo::PictureRef loaded = kanvo::loadPicture(kanvo::toUtf8(name), &failure);
        if (!loaded) return failure;
        State& s = *state_;
        s.loadedPicture = loaded;
        s.replaceMemoryDC();
        s.previousObject = 0;
        s.surfaceHandle = loaded;
        s.imageLoaded = -1;
        return S_OK;
    });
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
