/*
 * The state of one ctlKanvo object, in the order the component declares it,
 * and the two steps every drawing and text method begins with: the
 * loaded-image guard and selectSurface.
 *
 * Handles keep the platform's own handle types (32-bit values on Linux,
 * pointers on Windows), never an integer that holds one; 0 is "none".
 * memoryDC is 0 when no context is live (new object, after kanvClearBuffer
 * or kanvCopyBMP).
 *
 * The fields after names belong to _ctlKanvo2's properties. fontWeight and
 * textBackColor are text settings of the picture, like the text mode and
 * colour that memoryDC holds: a new picture (load or kanvNewImage) and
 * kanvClearBuffer bring them back to their defaults. jpegQuality is the
 * object's, like scratchPath, and outlives every picture.
 */
#ifndef KANVO_COMPONENT_KANVO_STATE_H
#define KANVO_COMPONENT_KANVO_STATE_H

#include <cstdint>
#include <mutex>
#include <string>

#include "component/binding/entries.h"
#include "component/ctl_kanvo.h"
#include "component/name_generator.h"
#include "component/picture.h"

struct ctlKanvo::State {
    std::mutex lock; // held by every member's body (runMethod)
    std::u16string scratchPath = u"C:\\";
    HGDIOBJ previousObject = 0;
    HPEN currentPen = 0;
    HBRUSH currentBrush = 0;
    kanvo::PictureRef loadedPicture;
    int16_t imageLoaded = 0;
    HWND screenWindow = 0;
    HDC memoryDC = 0;
    kanvo::PictureRef surfaceHandle;
    kanvo::NameGenerator names;
    int32_t fontWeight = 0;                  // CreateFontA's weight; 0 is what the text methods always asked
    COLORREF textBackColor = kDefaultBackColor; // the cell of opaque text
    int32_t jpegQuality = kDefaultJpegQuality;

    static constexpr COLORREF kDefaultBackColor = 0x00FFFFFF;
    static constexpr int32_t kDefaultJpegQuality = 75; // the converter's own

    void resetTextSettings()
    {
        fontWeight = 0;
        textBackColor = kDefaultBackColor;
    }

    bool guardPasses() const { return imageLoaded != 0; }

    // The surface bitmap, read afresh through surfaceHandle.
    HBITMAP surfaceBitmap() const { return surfaceHandle ? surfaceHandle->handle() : 0; }

    // Selects the surface into memoryDC; what it displaced is kept.
    void selectSurface()
    {
        previousObject = binding::callEntry(binding::gdi32::SelectObject, memoryDC, surfaceBitmap());
    }

    // A new memory context compatible with the screen; the screen context
    // is released at once. Replaces (and deletes) the earlier memoryDC.
    void replaceMemoryDC();

    // What a new picture (loaded or blank) makes of the object: the picture
    // held twice, a new memoryDC with nothing selected into it, Loaded, and
    // the text settings back to their defaults.
    void takePicture(const kanvo::PictureRef& picture);

    // Deletes memoryDC if it is live. Deleting a context deselects what it
    // holds without freeing it, so the surface stays with its picture.
    void deleteMemoryDC();
};

#endif
