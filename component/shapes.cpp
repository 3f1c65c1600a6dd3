/*
 * The shape methods and the flood fill. Each runs the same protocol on
 * memoryDC: guard, select the surface, make and select a pen of style
 * PS_INSIDEFRAME and a brush (the stock NULL_BRUSH when hollow is non-zero),
 * one drawing call, then select the displaced pen and brush back and delete
 * what was made, so each object is freed exactly once. Arguments go to the
 * platform unchanged, 16-bit values widened with their sign; results of the
 * drawing calls are not looked at.
 */
#include <utility>

#include "component/kanvo_state.h"
#include "component/method_guard.h"

using namespace binding;
using kanvo::anyNull;

namespace {

// The pen and brush of one shape call, selected into the context while
// the call draws.
class DrawingTools {
public:
    DrawingTools(ctlKanvo::State& state, HDC dc) : state_(state), dc_(dc) {}
    DrawingTools(const DrawingTools&) = delete;
    DrawingTools& operator=(const DrawingTools&) = delete;
    // Also on the way out of a failed call, so nothing made is left behind.
    ~DrawingTools()
    {
        try {
            release();
        } catch (...) {
        }
    }

    void usePen(int32_t width, int32_t color)
    {
        state_.currentPen = callEntry(gdi32::CreatePen, PS_INSIDEFRAME, width, static_cast<COLORREF>(color));
        pen_ = state_.currentPen;
        oldPen_ = callEntry(gdi32::SelectObject, dc_, pen_);
    }

    void useBrush(int16_t hollow, int32_t color)
    {
        ownBrush_ = hollow == 0;
        // A stock object comes back as a general object handle.
        state_.currentBrush = ownBrush_ ? callEntry(gdi32::CreateSolidBrush, static_cast<COLORREF>(color))
                                        : static_cast<HBRUSH>(callEntry(gdi32::GetStockObject, NULL_BRUSH));
        brush_ = state_.currentBrush;
        oldBrush_ = callEntry(gdi32::SelectObject, dc_, brush_);
    }

    void release()
    {
        if (HBRUSH brush = std::exchange(brush_, HBRUSH{})) {
            callEntry(gdi32::SelectObject, dc_, oldBrush_);
            if (ownBrush_) callEntry(gdi32::DeleteObject, brush);
        }
        if (HPEN pen = std::exchange(pen_, HPEN{})) {
            callEntry(gdi32::SelectObject, dc_, oldPen_);
            callEntry(gdi32::DeleteObject, pen);
        }
    }

private:
    ctlKanvo::State& state_;
    HDC dc_;
    HPEN pen_ = 0;
    HGDIOBJ oldPen_ = 0;
    HBRUSH brush_ = 0;
    HGDIOBJ oldBrush_ = 0;
    bool ownBrush_ = false;
};

// The protocol around one outlined and filled shape.
template <typename Draw>
HRESULT drawShape(ctlKanvo::State& state, int32_t penColor, int32_t fillColor, int16_t hollow, Draw draw)
{
    return kanvo::runMethod(state.lock, [&] {
        if (!state.guardPasses()) return S_OK;
        state.selectSurface();
        DrawingTools tools(state, state.memoryDC);
        tools.usePen(1, penColor);
        tools.useBrush(hollow, fillColor);
        draw(state.memoryDC);
        tools.release();
        return S_OK;
    });
}

} // namespace

HRESULT ctlKanvo::kanvDrawLine(int16_t* tx1, int16_t* ty1, int16_t* tx2, int16_t* ty2, int16_t* thick,
                               int32_t* penColor)
{
    if (anyNull(tx1, ty1, tx2, ty2, thick, penColor)) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.selectSurface();
        POINT scratch{};
        callEntry(gdi32::MoveToEx, s.memoryDC, *tx1, *ty1, &scratch);
        DrawingTools tools(s, s.memoryDC);
        tools.usePen(*thick, *penColor);
        callEntry(gdi32::LineTo, s.memoryDC, *tx2, *ty2);
        tools.release();
        return S_OK;
    });
}

HRESULT ctlKanvo::kanvDrawPie(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    if (anyNull(X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow)) return E_POINTER;
    return drawShape(*state_, *penColor, *fillColor, *hollow, [&](HDC dc) {
        callEntry(gdi32::Pie, dc, *X1, *Y1, *X2, *Y2, *X3, *Y3, *X4, *Y4);
    });
}

// Arc fills nothing: the brush is made and selected as for a pie, and has
// no visible effect.
HRESULT ctlKanvo::kanvDrawArc(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* X3, int16_t* Y3,
                              int16_t* X4, int16_t* Y4, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    if (anyNull(X1, Y1, X2, Y2, X3, Y3, X4, Y4, penColor, fillColor, hollow)) return E_POINTER;
    return drawShape(*state_, *penColor, *fillColor, *hollow, [&](HDC dc) {
        callEntry(gdi32::Arc, dc, *X1, *Y1, *X2, *Y2, *X3, *Y3, *X4, *Y4);
    });
}

HRESULT ctlKanvo::kanvDrawEllipse(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                                  int32_t* fillColor, int16_t* hollow)
{
    if (anyNull(X1, Y1, X2, Y2, penColor, fillColor, hollow)) return E_POINTER;
    return drawShape(*state_, *penColor, *fillColor, *hollow,
                     [&](HDC dc) { callEntry(gdi32::Ellipse, dc, *X1, *Y1, *X2, *Y2); });
}

HRESULT ctlKanvo::kanvDrawRRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int16_t* rWidth,
                                int16_t* rHeight, int32_t* penColor, int32_t* fillColor, int16_t* hollow)
{
    if (anyNull(X1, Y1, X2, Y2, rWidth, rHeight, penColor, fillColor, hollow)) return E_POINTER;
    return drawShape(*state_, *penColor, *fillColor, *hollow,
                     [&](HDC dc) { callEntry(gdi32::RoundRect, dc, *X1, *Y1, *X2, *Y2, *rWidth, *rHeight); });
}

HRESULT ctlKanvo::kanvDrawRect(int16_t* X1, int16_t* Y1, int16_t* X2, int16_t* Y2, int32_t* penColor,
                               int32_t* fillColor, int16_t* hollow)
{
    if (anyNull(X1, Y1, X2, Y2, penColor, fillColor, hollow)) return E_POINTER;
    return drawShape(*state_, *penColor, *fillColor, *hollow,
                     [&](HDC dc) { callEntry(gdi32::Rectangle, dc, *X1, *Y1, *X2, *Y2); });
}

// Repaints, with a brush of fillColor, the connected area of replaceColor
// around (X1, Y1). No pen is made.
HRESULT ctlKanvo::kanvFloodFill(int16_t* X1, int16_t* Y1, int32_t* fillColor, int32_t* replaceColor)
{
    if (anyNull(X1, Y1, fillColor, replaceColor)) return E_POINTER;
    return kanvo::runMethod(state_->lock, [&] {
        State& s = *state_;
        if (!s.guardPasses()) return S_OK;
        s.selectSurface();
        DrawingTools tools(s, s.memoryDC);
        tools.useBrush(0, *fillColor);
        callEntry(gdi32::ExtFloodFill, s.memoryDC, *X1, *Y1, static_cast<COLORREF>(*replaceColor),
                  FLOODFILLSURFACE);
        tools.release();
        return S_OK;
    });
}
