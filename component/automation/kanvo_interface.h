/*
 * Kanvo's dual interfaces. _ctlKanvo: IDispatch's seven operations, then one
 * operation per member in the order of the type library. Each returns an
 * HRESULT; parameters are by reference and in/out, a result is a last
 * output-only parameter; the put of scratchPath takes its value by value.
 * _ctlKanvo2, the class's default, keeps _ctlKanvo's table as it is and
 * appends its own operations; its property puts take their values by value
 * too. The operations mirror ctlKanvo's members one for one.
 */
#pragma once

#include <cstdint>

#include "platform/automation/automation.h"

namespace kanvo {

struct _ctlKanvo : IDispatch {
    virtual HRESULT get_scratchPath(BSTR* result) = 0;
    virtual HRESULT put_scratchPath(BSTR value) = 0;
    virtual HRESULT ReturnPath(BSTR* fullName, BSTR* result) = 0;
    virtual HRESULT kanvLoadImage(BSTR* imageName) = 0;
    virtual HRESULT kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick,
                                 int32_t* penColor) = 0;
    virtual HRESULT kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                                int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                int16_t* hollow) = 0;
    virtual HRESULT kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                                int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor,
                                int16_t* hollow) = 0;
    virtual HRESULT kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                    int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth,
                                  int16_t* rHeight, int32_t* penColor, int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor) = 0;
    virtual HRESULT kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                 int32_t* fillColor, int16_t* hollow) = 0;
    virtual HRESULT kanvTextHeight(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                   int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result) = 0;
    virtual HRESULT kanvTextWidth(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                  int16_t* underline, int16_t* strikeout, int32_t* params, int32_t* result) = 0;
    virtual HRESULT kanvDrawText(BSTR* outStr, BSTR* outFont, int16_t* outSize, int16_t* italic,
                                 int16_t* underline, int16_t* strikeout, int16_t* tx, int16_t* ty,
                                 int32_t* params) = 0;
    virtual HRESULT kanvSaveImage(BSTR* imageName) = 0;
    virtual HRESULT kanvCopyBMP(BSTR* inName, BSTR* outName) = 0;
    virtual HRESULT kanvClearBuffer() = 0;
    virtual HRESULT kanvSetTextMode(int16_t* textmode) = 0;
    virtual HRESULT kanvSetTextColor(int32_t* textColor) = 0;
    virtual HRESULT kanvVersion(int16_t* result) = 0;
};

struct _ctlKanvo2 : _ctlKanvo {
    virtual HRESULT kanvNewImage(int32_t* width, int32_t* height, int32_t* color) = 0;
    virtual HRESULT get_kanvWidth(int32_t* result) = 0;
    virtual HRESULT get_kanvHeight(int32_t* result) = 0;
    virtual HRESULT get_kanvFontWeight(int32_t* result) = 0;
    virtual HRESULT put_kanvFontWeight(int32_t value) = 0;
    virtual HRESULT get_kanvTextBackColor(int32_t* result) = 0;
    virtual HRESULT put_kanvTextBackColor(int32_t value) = 0;
    virtual HRESULT get_kanvJpegQuality(int32_t* result) = 0;
    virtual HRESULT put_kanvJpegQuality(int32_t value) = 0;
};

} // namespace kanvo
