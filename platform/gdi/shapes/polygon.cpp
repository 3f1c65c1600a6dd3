// Polygon fill by rows with an active edge list. Each edge steps its
// crossing from row to row with a quotient and remainder, so the exact
// ceiling costs one division per edge, not one per row.
#include "platform/gdi/shapes/polygon.h"
#include "platform/gdi/scratch.h"

#include <algorithm>
#include <vector>

namespace gdi {

namespace {

struct Edge {
    int64_t xt, yt, xb, yb; // upper and lower end; active on rows yt <= y < yb
    int dir;                // +1 going down, -1 going up
    // X(y) = xt + q with q = ceil((y - yt)(xb - xt) / (yb - yt)) and
    // r = q (yb - yt) - (y - yt)(xb - xt) in [0, yb - yt).
    int64_t q = 0, r = 0;
    int64_t stepQ = 0, stepR = 0; // xb - xt = stepQ (yb - yt) + stepR, 0 <= stepR < yb - yt

    void start(int64_t y)
    {
        const int64_t d = yb - yt, dx = xb - xt;
        const __int128 n = __int128(y - yt) * dx;
        const __int128 qq = ceilDiv128(n, d);
        q = int64_t(qq);
        r = int64_t(qq * d - n);
        stepQ = dx >= 0 ? dx / d : -ceilDiv(-dx, d);
        stepR = dx - stepQ * d;
    }
    int64_t crossing() const { return xt + q; }
    void next()
    {
        // N grows by dx = stepQ d + stepR: q grows by stepQ, and by one more
        // when the remainder cannot absorb stepR.
        q += stepQ;
        if (stepR > r) {
            ++q;
            r += yb - yt - stepR;
        } else {
            r -= stepR;
        }
    }
};

struct Crossing {
    int64_t x;
    int dir;
};

} // namespace

void fillPolygon(SpanSink& sink, const Point64* points, size_t count, FillRule rule)
{
    if (count < 2) return;
    thread_local std::vector<Edge> edgeStore;
    thread_local std::vector<Edge*> activeStore;
    thread_local std::vector<Crossing> crossingStore;
    ScratchScope scratch(edgeStore, activeStore, crossingStore);
    std::vector<Edge>& edges = edgeStore;
    std::vector<Edge*>& active = activeStore;
    std::vector<Crossing>& crossings = crossingStore;
    edges.clear();
    const int64_t visTop = sink.visible.top, visBottom = sink.visible.bottom;
    int64_t lastRow = visTop;
    for (size_t i = 0; i < count; ++i) {
        const Point64& from = points[i == 0 ? count - 1 : i - 1];
        const Point64& to = points[i];
        if (from.y == to.y) continue;
        Edge e = from.y < to.y ? Edge{from.x, from.y, to.x, to.y, 1} : Edge{to.x, to.y, from.x, from.y, -1};
        if (e.yb <= visTop || e.yt >= visBottom) continue;
        lastRow = std::max(lastRow, e.yb);
        edges.push_back(e);
    }
    if (edges.empty()) return;
    lastRow = std::min(lastRow, visBottom);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yt < b.yt; });
    active.clear();
    size_t next = 0;
    for (int64_t y = std::max(edges.front().yt, visTop); y < lastRow; ++y) {
        // Step the edges that stay, drop those that end, take on new ones.
        size_t kept = 0;
        for (Edge* e : active) {
            if (e->yb <= y) continue;
            e->next();
            active[kept++] = e;
        }
        active.resize(kept);
        if (active.empty() && next < edges.size() && edges[next].yt > y) y = edges[next].yt;
        while (next < edges.size() && edges[next].yt <= y) {
            Edge* e = &edges[next++];
            e->start(y);
            active.push_back(e);
        }
        if (active.empty()) break;
        if (active.size() == 2) {
            // The common case (convex figures, most rows of any figure): one
            // crossing in, one out, inside between them under either rule.
            const int64_t a = active[0]->crossing(), b = active[1]->crossing();
            sink.span(y, std::min(a, b), std::max(a, b));
            continue;
        }
        crossings.clear();
        for (const Edge* e : active) crossings.push_back({e->crossing(), e->dir});
        if (crossings.size() == 2) {
            if (crossings[1].x < crossings[0].x) std::swap(crossings[0], crossings[1]);
        } else {
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        }
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += rule == FillRule::Winding ? crossings[k].dir : 1;
            const bool inside = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
            if (inside) sink.span(y, crossings[k].x, crossings[k + 1].x);
        }
    }
}

} // namespace gdi
