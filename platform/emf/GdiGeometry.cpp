/*
 * Turns device-context shapes into Qt paths and regions in device pixels. Coordinates pass through
 * ClampCoord first; outline boxes and points are moved onto pixel centres by kCentre. Arcs are
 * turned from the radial points of the calls into parametric start and sweep angles, which ArcPath
 * and Qt's arcTo then share. Region unions and exclusive ors are merged pairwise, and
 * RegionOutline groups a region's rectangles into bands, collects the edges no neighbour shares
 * and chains them into closed polygons.
 */
#include "platform/emf/GdiGeometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace gdigeom {

namespace {
constexpr double kLimit = 8388608.0;   // 2^23 pixels: far beyond any page
}

double ClampCoord(double v)
{
    // Only NaN fails v == v; std::clamp would return NaN unchanged, so it becomes 0, while
    // infinities clamp to the limit.
    if (!(v == v))
        return 0;
    return std::clamp(v, -kLimit, kLimit);
}

QPointF Clamp(const QPointF& p)
{
    return QPointF(ClampCoord(p.x()), ClampCoord(p.y()));
}

QRectF Box(const TRect& box, bool outline)
{
    const TRect b = box.Normalized();
    const double l = ClampCoord(b.Left), t = ClampCoord(b.Top);
    const double r = ClampCoord(b.Right), bo = ClampCoord(b.Bottom);
    if (!outline)
        return QRectF(l, t, r - l, bo - t);
    // The outline runs through the centres of the first and last pixels, hence one pixel less: a
    // box 0..10 gives x from 0.46875 with width 9; a box one pixel wide or less gives width 0.
    return QRectF(l + kCentre, t + kCentre, std::max(0.0, r - l - 1), std::max(0.0, bo - t - 1));
}

QPointF Pt(const TPoint& p, bool outline)
{
    const double d = outline ? kCentre : 0.0;
    return QPointF(ClampCoord(p.x()) + d, ClampCoord(p.y()) + d);
}

QPointF PointOnEllipse(const QRectF& box, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF c = box.center();
    return QPointF(c.x() + box.width() / 2 * std::cos(a), c.y() - box.height() / 2 * std::sin(a));
}

namespace {
double AngleOf(const QRectF& box, const QPointF& p)
{
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // With a zero radius the raw offset still gives the point's direction.
    const double dx = rx > 0 ? (p.x() - c.x()) / rx : p.x() - c.x();
    const double dy = ry > 0 ? (p.y() - c.y()) / ry : p.y() - c.y();
    if (dx == 0 && dy == 0)
        return 0;
    // Dividing by the radii makes the angle parametric, matching PointOnEllipse and arcTo; y is
    // negated because device y grows downward while angles run counter-clockwise. For box
    // 0,0,20,10 the point (20,0) gives dx 1, dy -1, so 45 degrees.
    return qRadiansToDegrees(std::atan2(-dy, dx));
}
} // namespace

TArc ArcOf(const QRectF& box, const QPointF& start, const QPointF& end, int direction)
{
    TArc a;
    a.Box = box;
    a.Start = AngleOf(box, start);
    const double e = AngleOf(box, end);
    double sweep = e - a.Start;
    // AngleOf gives -180..180, so the loop runs at most twice. Clockwise sweeps fall in -360..0
    // (exclusive of 0), counter-clockwise in 0..360, so equal start and end give a full turn;
    // start 90, end 0 counter-clockwise gives -90, then 270.
    if (direction == AD_CLOCKWISE) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    a.Sweep = sweep;
    a.StartPoint = PointOnEllipse(box, a.Start);
    a.EndPoint = PointOnEllipse(box, a.Start + a.Sweep);
    return a;
}

QPainterPath ArcPath(TArcShape shape, const TArc& arc, const QPointF& cp)
{
    QPainterPath path;
    switch (shape) {
    case asArc:
        // arcMoveTo goes to the arc's start without a line; the chord's closeSubpath then joins
        // its end back to its start.
        path.arcMoveTo(arc.Box, arc.Start);
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        break;
    case asChord:
        path.arcMoveTo(arc.Box, arc.Start);
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        path.closeSubpath();
        break;
    case asPie:
        // From the centre, arcTo draws the first radius to the arc's start; closeSubpath adds the
        // second.
        path.moveTo(arc.Box.center());
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        path.closeSubpath();
        break;
    case asArcTo:
        // The line from cp reaches the stored StartPoint, which is where arcTo begins, so no gap
        // appears.
        path.moveTo(cp);
        path.lineTo(arc.StartPoint);
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        break;
    }
    return path;
}

QPainterPath AngleArcPath(const QPointF& center, double radius, double startDeg, double sweepDeg,
                          const QPointF& cp, QPointF* endPoint)
{
    // Infinities also fail the size test; the sweep is held to one turn and the radius made
    // non-negative before the box is built.
    if (!(startDeg == startDeg) || std::abs(startDeg) > 1e6)
        startDeg = 0;
    if (!(sweepDeg == sweepDeg))
        sweepDeg = 0;
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    radius = std::clamp(std::abs(radius), 0.0, kLimit);
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.moveTo(cp);
    const QPointF start = PointOnEllipse(box, startDeg);
    path.lineTo(start);
    path.arcTo(box, startDeg, sweepDeg);
    if (endPoint)
        *endPoint = PointOnEllipse(box, startDeg + sweepDeg);
    return path;
}

QPainterPath RectPath(const QRectF& box)
{
    QPainterPath path;
    path.addRect(box);
    return path;
}

QPainterPath EllipsePath(const QRectF& box)
{
    QPainterPath path;
    path.addEllipse(box);
    return path;
}

QPainterPath RoundRectPath(const QRectF& box, double cornerWidth, double cornerHeight)
{
    QPainterPath path;
    // The corner sizes are ellipse diameters, so they are halved and capped at half the box: box
    // 100 by 40 with corners 60 by 60 gives radii 30 and 20.
    const double rx = std::clamp(std::abs(cornerWidth) / 2, 0.0, box.width() / 2);
    const double ry = std::clamp(std::abs(cornerHeight) / 2, 0.0, box.height() / 2);
    if (rx <= 0 || ry <= 0)
        path.addRect(box);
    else
        path.addRoundedRect(box, rx, ry);
    return path;
}

QRegion UnionOfRects(const std::vector<TRect>& rects)
{
    std::vector<QRegion> parts;
    parts.reserve(rects.size());
    for (const TRect& r : rects) {
        // Normalising first lets rectangles given right to left or bottom to top count; empty ones
        // are dropped.
        const TRect n = r.Normalized();
        if (n.Right > n.Left && n.Bottom > n.Top)
            parts.emplace_back(QRect(n.Left, n.Top, n.Right - n.Left, n.Bottom - n.Top));
    }
    return UnionOfRegions(std::move(parts));
}

namespace {

// Each round joins neighbours and carries an odd last part over, halving the count: 5 parts become
// 3, then 2, then 1. No parts give an empty region.
template <typename Combine>
QRegion CombinePairwise(std::vector<QRegion> parts, Combine combine)
{
    if (parts.empty())
        return QRegion();
    while (parts.size() > 1) {
        size_t out = 0;
        for (size_t i = 0; i < parts.size(); i += 2)
            parts[out++] = i + 1 < parts.size() ? combine(parts[i], parts[i + 1]) : std::move(parts[i]);
        parts.resize(out);
    }
    return std::move(parts.front());
}

} // namespace

QRegion UnionOfRegions(std::vector<QRegion> parts)
{
    return CombinePairwise(std::move(parts), [](const QRegion& a, const QRegion& b) { return a.united(b); });
}

QRegion XorOfRegions(std::vector<QRegion> parts)
{
    return CombinePairwise(std::move(parts), [](const QRegion& a, const QRegion& b) { return a.xored(b); });
}

namespace {

struct TOutlineBand
{
    int Top = 0;
    int Bottom = 0;
    std::vector<std::pair<int, int>> Spans;   // left and right edges, in order, apart
};

// Parts of the spans `a` that the spans `b` leave uncovered (both in order).
std::vector<std::pair<int, int>> UncoveredSpans(const std::vector<std::pair<int, int>>& a,
                                                const std::vector<std::pair<int, int>>& b)
{
    std::vector<std::pair<int, int>> out;
    size_t j = 0;
    // Both lists are in order, so j only moves forward across all of a; k restarts at j because
    // one span of b may cover parts of several spans of a. For a {0,10} and b {2,4},{6,12} the
    // result is {0,2},{4,6}.
    for (auto [from, to] : a) {
        while (j < b.size() && b[j].second <= from)
            ++j;
        size_t k = j;
        while (from < to) {
            if (k >= b.size() || b[k].first >= to) {
                out.emplace_back(from, to);
                break;
            }
            if (b[k].first > from)
                out.emplace_back(from, b[k].first);
            from = std::max(from, b[k].second);
            ++k;
        }
    }
    return out;
}

uint64_t OutlineKey(const QPoint& p)
{
    // Casting through uint32_t keeps negative coordinates as distinct keys.
    return (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y());
}

} // namespace

std::vector<QPolygon> RegionOutline(const QRegion& region)
{
    // The region's rectangles come in bands of one height, left to right.
    std::vector<TOutlineBand> bands;
    for (const QRect& r : region) {
        const int top = r.top(), bottom = r.top() + r.height();
        const int left = r.left(), right = r.left() + r.width();
        // A new band starts whenever the height changes; rectangles that touch or overlap within a
        // band merge into one span.
        if (bands.empty() || bands.back().Top != top || bands.back().Bottom != bottom)
            bands.push_back(TOutlineBand{top, bottom, {}});
        auto& spans = bands.back().Spans;
        if (!spans.empty() && spans.back().second >= left)
            spans.back().second = std::max(spans.back().second, right);
        else
            spans.emplace_back(left, right);
    }
    // Edges that no neighbour shares, clockwise around the region's inside.
    std::vector<std::pair<QPoint, QPoint>> edges;
    const std::vector<std::pair<int, int>> none;
    for (size_t i = 0; i < bands.size(); ++i) {
        const TOutlineBand& b = bands[i];
        // Only a band sharing an edge with this one hides parts of it; across a gap the whole top
        // or bottom edge is exposed.
        const bool above = i > 0 && bands[i - 1].Bottom == b.Top;
        const bool below = i + 1 < bands.size() && bands[i + 1].Top == b.Bottom;
        for (auto [l, r] : UncoveredSpans(b.Spans, above ? bands[i - 1].Spans : none))
            edges.emplace_back(QPoint(l, b.Top), QPoint(r, b.Top));
        for (auto [l, r] : b.Spans) {
            edges.emplace_back(QPoint(r, b.Top), QPoint(r, b.Bottom));
            edges.emplace_back(QPoint(l, b.Bottom), QPoint(l, b.Top));
        }
        for (auto [l, r] : UncoveredSpans(b.Spans, below ? bands[i + 1].Spans : none))
            edges.emplace_back(QPoint(r, b.Bottom), QPoint(l, b.Bottom));
    }
    // Where each edge starts (two edges at most: corners that touch).
    std::unordered_map<uint64_t, std::pair<int, int>> from;
    from.reserve(edges.size());
    for (int e = 0; e < int(edges.size()); ++e) {
        auto [it, fresh] = from.try_emplace(OutlineKey(edges[size_t(e)].first), e, -1);
        if (!fresh)
            it->second.second = e;
    }
    std::vector<bool> used(edges.size(), false);
    std::vector<QPolygon> outline;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        QPolygon corners;
        const QPoint start = edges[first].first;
        corners << start;
        size_t e = first;
        for (;;) {
            used[e] = true;
            const QPoint at = edges[e].second;
            // A corner only where the direction changes.
            if (corners.size() >= 2) {
                const QPoint& a = corners[corners.size() - 2];
                const QPoint& m = corners.back();
                // Three corners on one vertical or horizontal line: the middle one is dropped, so
                // straight runs become one edge.
                if ((a.x() == m.x() && m.x() == at.x()) || (a.y() == m.y() && m.y() == at.y()))
                    corners.removeLast();
            }
            corners << at;
            // Returning to the start closes the polygon; a point with no unused outgoing edge ends
            // the chain as it stands.
            if (at == start)
                break;
            const auto it = from.find(OutlineKey(at));
            if (it == from.end())
                break;
            // At a corner where two parts touch, the first unused of its two outgoing edges is
            // taken.
            const int next = !used[size_t(it->second.first)] ? it->second.first : it->second.second;
            if (next < 0 || used[size_t(next)])
                break;
            e = size_t(next);
        }
        // The start itself may lie along a straight run.
        if (corners.size() >= 4 && corners.front() == corners.back()) {
            const QPoint& a = corners[corners.size() - 2];
            const QPoint& m = corners.front();
            const QPoint& z = corners[1];
            if ((a.x() == m.x() && m.x() == z.x()) || (a.y() == m.y() && m.y() == z.y())) {
                // The first point is dropped and the last set to the new first, so the polygon
                // stays closed.
                corners.removeFirst();
                corners.back() = corners.front();
            }
        }
        outline.push_back(std::move(corners));
    }
    return outline;
}

} // namespace gdigeom
