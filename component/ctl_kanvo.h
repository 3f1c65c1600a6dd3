/*
 * ctlKanvo: the drawing component. One object loads one picture, draws on it
 * through the platform's 2-D graphics (reached only through the binding
 * table) and saves it as JPEG or GIF.
 *
 * Every member has the shape of its operation in the dual interface _ctlKanvo:
 * parameters by reference, a result as the last parameter, an HRESULT back.
 * A failure the script must see returns a failing HRESULT and leaves the
 * thread's error information (source "Kanvo", description, code) set through
 * SetErrorInfo. BSTR arguments are in/out: a member that writes one back frees
 * the caller's BSTR and stores a new one.
 *
 * The nineteen members of _ctlKanvo come first; those of _ctlKanvo2 follow:
 * a blank picture (kanvNewImage), its size, the weight and cell colour of
 * text, and the quality of JPEG saves.
 */
#ifndef KANVO_COMPONENT_CTL_KANVO_H
#define KANVO_COMPONENT_CTL_KANVO_H

#include <cstdint>

#include "platform/automation/automation.h"

class ctlKanvo {
public:
    ctlKanvo();
    ~ctlKanvo();
    ctlKanvo(const ctlKanvo&) = delete;
    ctlKanvo& operator=(const ctlKanvo&) = delete;

    HRESULT get_scratchPath(BSTR* result);
    HRESULT put_scratchPath(BSTR value);
    HRESULT ReturnPath(BSTR* fullName, BSTR* result);
    HRESULT kanvLoadImage(BSTR* imageName);
    HRESULT kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick, int32_t* penColor);
    HRESULT kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3, int16_t* X4,
                        int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow);
    HRESULT kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3, int16_t* X4,
                        int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow);
    HRESULT kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                            int32_t* fillColor, int16_t* hollow);
    HRESULT kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth, int16_t* rHeight,
                          int32_t* penColor, int32_t* fillColor, int16_t* hollow);
    HRESULT kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor);
    HRESULT kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor, int32_t* fillColor,
                         int16_t* hollow);
    HRESULT kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                           int16_t* strikeout, int32_t* params, int32_t* result);
    HRESULT kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                          int16_t* strikeout, int32_t* params, int32_t* result);
    HRESULT kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic, int16_t* underline,
                         int16_t* strikeout, int16_t* tx, int16_t* ty, int32_t* params);
    HRESULT kanvSaveImage(BSTR* imageName);
    HRESULT kanvCopyBMP(BSTR* inName, BSTR* outName);
    HRESULT kanvClearBuffer();
    HRESULT kanvSetTextMode(int16_t* textmode);
    HRESULT kanvSetTextColor(int32_t* textColor);
    HRESULT kanvVersion(int16_t* result);

    // _ctlKanvo2
    HRESULT kanvNewImage(int32_t* width, int32_t* height, int32_t* color);
    HRESULT get_kanvWidth(int32_t* result);
    HRESULT get_kanvHeight(int32_t* result);
    HRESULT get_kanvFontWeight(int32_t* result);
    HRESULT put_kanvFontWeight(int32_t value);
    HRESULT get_kanvTextBackColor(int32_t* result);
    HRESULT put_kanvTextBackColor(int32_t value);
    HRESULT get_kanvJpegQuality(int32_t* result);
    HRESULT put_kanvJpegQuality(int32_t value);

    struct State; // the object's fields (kanvo_state.h)

private:
    friend struct KanvoSurfaceView; // tests and benchmarks read the surface
    State* state_;
};

#endif
