#pragma once
// Shapes of the device-context drawing calls as Qt paths, in device pixels.
// Fill geometry uses the box as given (so a filled 0..10 box covers pixels
// 0 to 9, the right and bottom edges excluded); outline geometry runs through
// the centres of the box's edge pixels.

#include "platform/emf/GdiTypes.h"

#include <QPainterPath>
#include <QPointF>
#include <QPolygon>
#include <QRectF>
#include <QRegion>

#include <vector>

namespace gdigeom {

// Where a line through a pixel's centre runs: just short of the half pixel
// (by a step of Qt's fixed-point coordinates),
// so that Qt's rasteriser, which rounds halves up, paints the pixels a
// platform line covers (its first pixel, not its last one).
constexpr double kCentre = 0.5 - 1.0 / 32;

// The box of a shape: its fill area, or the line through its edge pixels.
QRectF Box(const TRect& box, bool outline);
QPointF Pt(const TPoint& p, bool outline);

struct TArc
{
    QRectF Box;
    double Start = 0;   // degrees, counter-clockwise, parametric on the ellipse
    double Sweep = 0;   // signed
    QPointF StartPoint;
    QPointF EndPoint;
};
// The arc of an ellipse box from the radial line through start to the one
// through end, in the given direction (AD_COUNTERCLOCKWISE or AD_CLOCKWISE).
TArc ArcOf(const QRectF& box, const QPointF& start, const QPointF& end, int direction);
QPointF PointOnEllipse(const QRectF& box, double degrees);

enum TArcShape { asArc, asChord, asPie, asArcTo };
// The path of an arc shape. For asArcTo the path starts with a line from cp.
QPainterPath ArcPath(TArcShape shape, const TArc& arc, const QPointF& cp);
// A circular arc around center (sweep positive counter-clockwise), with the
// line from cp to its start.
QPainterPath AngleArcPath(const QPointF& center, double radius, double startDeg, double sweepDeg,
                          const QPointF& cp, QPointF* endPoint);
QPainterPath RoundRectPath(const QRectF& box, double cornerWidth, double cornerHeight);
QPainterPath RectPath(const QRectF& box);
QPainterPath EllipsePath(const QRectF& box);

// The union of many regions, merged pairwise: each union then joins regions
// of like size, n log n in all, where adding them one by one costs the
// square of their number.
QRegion UnionOfRegions(std::vector<QRegion> parts);
// The same for their exclusive or (what an odd number of them cover).
QRegion XorOfRegions(std::vector<QRegion> parts);
// The union of rectangles of any order, overlapping or given right to left.
QRegion UnionOfRects(const std::vector<TRect>& rects);
// The outline of a region: closed polygons (first point repeated) along its
// rectangles' edges that no neighbour shares, straight runs as one edge,
// found in time linear in its rectangles.
std::vector<QPolygon> RegionOutline(const QRegion& region);

// Keeps device coordinates in a range that Qt's rasteriser and the metafile
// integers both handle.
double ClampCoord(double v);
QPointF Clamp(const QPointF& p);

} // namespace gdigeom
