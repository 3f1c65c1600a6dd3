// The quarter-ellipse walk (after A. Zingl's error-term ellipse rasteriser).
#include "platform/gdi/shapes/ellipse_walk.h"

#include <algorithm>

namespace gdi {

namespace {

struct WalkStart {
    int64_t A, B, DX, DY, E;
};

WalkStart walkStart(int64_t width, int64_t height)
{
    const int64_t a = width - 1, b = height - 1, o = b % 2;
    // All in 64 bits: a 32-bit a * a here would wrap for boxes wider than
    // 46341 pixels and bend the error term.
    WalkStart w;
    w.A = 8 * a * a;
    w.B = 8 * b * b;
    w.DX = 4 * b * b * (1 - a);
    w.DY = 4 * a * a * (1 + o);
    w.E = w.DX + w.DY + a * a * o;
    return w;
}

} // namespace

void walkOutline(int64_t width, int64_t height, QuarterCurve& out)
{
    out.width = width;
    out.height = height;
    out.points.clear();
    WalkStart w = walkStart(width, height);
    int64_t x = width - 1, y = height / 2;
    const int64_t stopX = width / 2;
    while (x >= stopX) {
        out.points.push_back({x, y});
        const int64_t T = 2 * w.E;
        const bool stepX = T >= w.DX, stepY = T <= w.DY;
        // Every step moves in x, y or both for all sizes we have checked;
        // the fallback only keeps the loop finite whatever happens.
        if (stepX || !stepY) {
            --x;
            w.DX += w.B;
            w.E += w.DX;
        }
        if (stepY) {
            ++y;
            w.DY += w.A;
            w.E += w.DY;
        }
    }
    // Tall boxes: the walk stopped short of the top row; close the curve
    // straight up from its last point.
    Point64 last = out.points.back();
    out.walkedTop = last.y;
    for (int64_t up = last.y + 1; up <= height - 1; ++up) out.points.push_back({last.x, up});
}

void walkRegion(int64_t width, int64_t height, QuarterCurve& out)
{
    const int64_t half = height / 2;
    out.inset.assign(size_t(height - half), 0);
    WalkStart w = walkStart(width, height);
    int64_t u = 0, v = half;
    while (u <= width / 2) {
        const int64_t T = 2 * w.E;
        const bool stepU = T >= w.DX, stepV = T <= w.DY;
        if (stepU || !stepV) { // as in the outline walk
            ++u;
            w.DX += w.B;
            w.E += w.DX;
        }
        if (stepV) {
            ++v;
            w.DY += w.A;
            w.E += w.DY;
            if (v <= height - 1) out.inset[size_t(v - half)] = int32_t(u);
        }
    }
    // Rows above where the outline walk stopped (tall boxes) hold only the
    // outline's straight continuation: they span between its two columns.
    const int64_t continuedInset = width - 1 - width / 2;
    for (int64_t row = std::max(out.walkedTop + 1, half + 1); row <= height - 1; ++row)
        out.inset[size_t(row - half)] = int32_t(continuedInset);
}

} // namespace gdi
