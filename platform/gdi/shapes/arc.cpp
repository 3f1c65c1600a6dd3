// Arc points by ray index on the ellipse's outline, and the Arc and Pie figures.
#include "platform/gdi/shapes/arc.h"

#include "platform/gdi/shapes/line.h"
#include "platform/gdi/shapes/polygon.h"

namespace gdi {

namespace {

// The index of a ray on the full counter-clockwise circle of 4n positions:
// the first quadrant-table entry whose direction is at or past the ray.
int64_t rayIndex(const QuarterCurve& c, Point64 centre, Point64 towards)
{
    const int64_t n = int64_t(c.points.size());
    const int64_t rx = towards.x - centre.x, ry = centre.y - towards.y; // y up
    if (rx == 0 && ry == 0) return 0;
    const int64_t halfW = c.width / 2, halfH = c.height / 2;
    const int64_t ax = rx < 0 ? -rx : rx, ay = ry < 0 ? -ry : ry;
    // Rays to the right take an entry lying on the ray, rays to the left
    // only one strictly past it.
    const bool inclusive = rx >= 0;
    int64_t k = n;
    for (int64_t i = 0; i < n; ++i) {
        const __int128 lhs = __int128(c.points[size_t(i)].x - halfW) * ay;
        const __int128 rhs = __int128(c.points[size_t(i)].y - halfH) * ax;
        if (inclusive ? lhs <= rhs : lhs < rhs) {
            k = i;
            break;
        }
    }
    if (ry >= 0) return rx >= 0 ? k : 2 * n - k;
    return rx >= 0 ? 4 * n - k : 2 * n + k;
}

// A ray's direction, y up; a ray point at the centre counts as angle 0.
struct Direction {
    int64_t x, y;
};

Direction rayDirection(Point64 centre, Point64 towards)
{
    const Direction d{towards.x - centre.x, centre.y - towards.y};
    return d.x == 0 && d.y == 0 ? Direction{1, 0} : d;
}

__int128 cross(Direction a, Direction b) { return __int128(a.x) * b.y - __int128(a.y) * b.x; }
__int128 dot(Direction a, Direction b) { return __int128(a.x) * b.x + __int128(a.y) * b.y; }

bool sameDirection(Direction a, Direction b) { return cross(a, b) == 0 && dot(a, b) > 0; }

// Whether d lies in the counter-clockwise sweep from ray a (included) to
// ray b (excluded), a and b not the same direction.
bool sweepHolds(Direction a, Direction b, Direction d)
{
    // Angles from a: the half turn starting at a comes first, then the other.
    auto half = [&](Direction v) { return cross(a, v) > 0 || (cross(a, v) == 0 && dot(a, v) > 0) ? 0 : 1; };
    if (sameDirection(a, d)) return true;
    const int hd = half(d), hb = half(b);
    if (hd != hb) return hd < hb;
    return cross(d, b) > 0;
}

} // namespace

Point64 arcCentre(const Box& box) { return {box.left + box.width() / 2, box.top + box.height() / 2}; }

void arcPoints(const Box& box, const QuarterCurve& c, Point64 start, Point64 end, std::vector<Point64>& out)
{
    out.clear();
    const int64_t n = int64_t(c.points.size());
    const Point64 centre = arcCentre(box);
    const int64_t s = rayIndex(c, centre, start);
    int64_t e = rayIndex(c, centre, end);
    if (e <= s) e += 4 * n;
    // The straight continuation of a tall box's curve (its columns above and
    // below where the walk stopped) holds the indices [walked, 2n - walked)
    // over the top and [2n + walked, 4n - walked) under the bottom; no ray
    // falls strictly inside them, so an arc takes them in when it runs from
    // one side to the other. When two rays that differ fall on the same
    // index, the arc is the full circle of the walked points (as in the
    // reference engine, whose walk ends there), and a continuation belongs
    // to it only where the sweep between the rays passes straight up or
    // straight down.
    const int64_t continued = c.height - 1 - c.walkedTop, walked = n - continued;
    bool overTop = true, underBottom = true;
    const Direction startRay = rayDirection(centre, start), endRay = rayDirection(centre, end);
    if (continued > 0 && e == s + 4 * n && !sameDirection(startRay, endRay)) {
        overTop = sweepHolds(startRay, endRay, Direction{0, 1});
        underBottom = sweepHolds(startRay, endRay, Direction{0, -1});
    }
    const int64_t l = box.left, t = box.top, r = box.right, b = box.bottom;
    const std::vector<Point64>& p = c.points;
    out.reserve(size_t(e - s + 1));
    for (int64_t i = s; i < e; ++i) {
        const int64_t onCircle = i % (4 * n);
        if (!overTop && onCircle >= walked && onCircle < 2 * n - walked) continue;
        if (!underBottom && onCircle >= 2 * n + walked && onCircle < 4 * n - walked) continue;
        const size_t j = size_t(i % n), mirrored = size_t(n - 1) - j;
        switch ((i / n) % 4) {
        case 0: out.push_back({l + p[j].x, b - 1 - p[j].y}); break;
        case 1: out.push_back({r - 1 - p[mirrored].x, b - 1 - p[mirrored].y}); break;
        case 2: out.push_back({r - 1 - p[j].x, t + p[j].y}); break;
        default: out.push_back({l + p[mirrored].x, t + p[mirrored].y}); break;
        }
    }
}

void arcOutline(SpanSink& sink, const std::vector<Point64>& points)
{
    if (points.size() < 2) return;
    Polyline line(sink);
    for (const Point64& p : points) line.add(p);
}

void pieBrush(SpanSink& sink, const std::vector<Point64>& points)
{
    if (points.size() < 2) return;
    fillPolygon(sink, points.data(), points.size(), FillRule::Winding);
}

void pieOutline(SpanSink& sink, const std::vector<Point64>& points)
{
    if (points.size() < 2) return;
    Polyline line(sink);
    for (const Point64& p : points) line.add(p);
    line.close();
}

} // namespace gdi
