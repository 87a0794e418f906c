#include "platform/emf/GdiGeometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace gdigeom {

namespace {
constexpr double kLimit = 8388608.0;   // 2^23 pixels: far beyond any page
}

double ClampCoord(double v)
{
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
    const double dx = rx > 0 ? (p.x() - c.x()) / rx : p.x() - c.x();
    const double dy = ry > 0 ? (p.y() - c.y()) / ry : p.y() - c.y();
    if (dx == 0 && dy == 0)
        return 0;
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
        path.arcMoveTo(arc.Box, arc.Start);
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        break;
    case asChord:
        path.arcMoveTo(arc.Box, arc.Start);
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        path.closeSubpath();
        break;
    case asPie:
        path.moveTo(arc.Box.center());
        path.arcTo(arc.Box, arc.Start, arc.Sweep);
        path.closeSubpath();
        break;
    case asArcTo:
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
    const double rx = std::clamp(std::abs(cornerWidth) / 2, 0.0, box.width() / 2);
    const double ry = std::clamp(std::abs(cornerHeight) / 2, 0.0, box.height() / 2);
    if (rx <= 0 || ry <= 0)
        path.addRect(box);
    else
        path.addRoundedRect(box, rx, ry);
    return path;
}

} // namespace gdigeom
