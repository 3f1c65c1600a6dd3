// The 1-pixel segment, walked over its visible part only.
#include "platform/gdi/shapes/line.h"

#include <algorithm>

namespace gdi {

void drawSegment(SpanSink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const Box& v = sink.visible;
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        if (dx > 0)
            sink.span(y1, x1, x2);
        else
            sink.span(y1, x2 + 1, x1 + 1);
        return;
    }
    if (dx == 0) {
        int64_t from = dy > 0 ? y1 : y2 + 1, to = dy > 0 ? y2 : y1 + 1; // rows [from, to)
        from = std::max(from, v.top);
        to = std::min(to, v.bottom);
        if (x1 < v.left || x1 >= v.right) return;
        for (int64_t y = from; y < to; ++y) sink.pixel(x1, y);
        return;
    }
    const bool xMajor = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    const int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    const int64_t majorDelta = xMajor ? dx : dy, minorDelta = xMajor ? dy : dx;
    const int64_t D = majorDelta < 0 ? -majorDelta : majorDelta;
    const int64_t d = minorDelta < 0 ? -minorDelta : minorDelta;
    const int64_t s = majorDelta < 0 ? -1 : 1, sMinor = minorDelta < 0 ? -1 : 1;
    const int64_t beta = sMinor < 0 ? 1 : 0;

    // The steps m whose major coordinate is visible.
    const int64_t visLo = xMajor ? v.left : v.top, visHi = (xMajor ? v.right : v.bottom) - 1;
    int64_t mFrom, mTo;
    if (s > 0) {
        mFrom = visLo - majorStart;
        mTo = visHi - majorStart;
    } else {
        mFrom = majorStart - visHi;
        mTo = majorStart - visLo;
    }
    mFrom = std::max<int64_t>(mFrom, 0);
    mTo = std::min<int64_t>(mTo, D - 1);
    if (mFrom > mTo) return;

    // n(m) = ceil((2md - D + beta) / 2D), kept as n and the remainder
    // r = 2md - D + beta - 2Dn in (-2D, 0].
    const __int128 numerator = __int128(2) * mFrom * d - D + beta;
    int64_t n = int64_t(ceilDiv128(numerator, __int128(2) * D));
    int64_t r = int64_t(numerator - __int128(2) * D * n);
    const int64_t twoD = 2 * D, twoMinor = 2 * d;
    if (xMajor) {
        // Runs on one row become one span.
        int64_t runStart = majorStart + s * mFrom, runY = minorStart + sMinor * n;
        int64_t x = runStart;
        for (int64_t m = mFrom; m <= mTo; ++m) {
            x = majorStart + s * m;
            int64_t y = minorStart + sMinor * n;
            if (y != runY) {
                if (s > 0)
                    sink.span(runY, runStart, x);
                else
                    sink.span(runY, x + 1, runStart + 1);
                runStart = x;
                runY = y;
            }
            r += twoMinor;
            if (r > 0) {
                r -= twoD;
                ++n;
            }
        }
        if (s > 0)
            sink.span(runY, runStart, x + 1);
        else
            sink.span(runY, x, runStart + 1);
    } else {
        for (int64_t m = mFrom; m <= mTo; ++m) {
            sink.pixel(minorStart + sMinor * n, majorStart + s * m);
            r += twoMinor;
            if (r > 0) {
                r -= twoD;
                ++n;
            }
        }
    }
}

} // namespace gdi
