// Polygon fill by rows with an active edge list.
#include "platform/gdi/shapes/polygon.h"

#include <algorithm>
#include <vector>

namespace gdi {

namespace {

struct Edge {
    int64_t xt, yt, xb, yb; // upper and lower end; active on rows yt <= y < yb
    int dir;                // +1 going down, -1 going up
    int64_t crossing(int64_t y) const
    {
        // X(y) = xt + ceil((y - yt)(xb - xt) / (yb - yt)), exact for any 64-bit ends.
        return xt + int64_t(ceilDiv128(__int128(y - yt) * (xb - xt), yb - yt));
    }
};

struct Crossing {
    int64_t x;
    int dir;
};

} // namespace

void fillPolygon(SpanSink& sink, const Point64* points, size_t count, FillRule rule)
{
    if (count < 3) {
        // Fewer than three points enclose nothing; two make edges that cancel.
        if (count < 2) return;
    }
    thread_local std::vector<Edge> edges;
    thread_local std::vector<const Edge*> active;
    thread_local std::vector<Crossing> crossings;
    edges.clear();
    const int64_t visTop = sink.visible.top, visBottom = sink.visible.bottom;
    for (size_t i = 0; i < count; ++i) {
        const Point64& from = points[i == 0 ? count - 1 : i - 1];
        const Point64& to = points[i];
        if (from.y == to.y) continue;
        Edge e = from.y < to.y ? Edge{from.x, from.y, to.x, to.y, 1} : Edge{to.x, to.y, from.x, from.y, -1};
        if (e.yb <= visTop || e.yt >= visBottom) continue;
        edges.push_back(e);
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yt < b.yt; });
    int64_t y = std::max(edges.front().yt, visTop);
    int64_t lastRow = visBottom;
    {
        int64_t maxYb = edges.front().yb;
        for (const Edge& e : edges) maxYb = std::max(maxYb, e.yb);
        lastRow = std::min(lastRow, maxYb);
    }
    active.clear();
    size_t next = 0;
    for (; y < lastRow; ++y) {
        while (next < edges.size() && edges[next].yt <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yb <= y; }),
                     active.end());
        if (active.empty()) {
            if (next >= edges.size()) break;
            y = std::max(y, edges[next].yt - 1); // jump over the empty rows
            continue;
        }
        crossings.clear();
        for (const Edge* e : active) crossings.push_back({e->crossing(y), e->dir});
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += rule == FillRule::Winding ? crossings[k].dir : 1;
            const bool inside = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
            if (inside) sink.span(y, crossings[k].x, crossings[k + 1].x);
        }
    }
}

} // namespace gdi
