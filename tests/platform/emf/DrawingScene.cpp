#include "tests/platform/emf/DrawingScene.h"

#include <QPainter>

#include <cstdlib>

namespace lm::test {

QImage WhiteImage(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

QImage SamplePicture()
{
    QImage img(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
    return img;
}

void DrawScene(TCanvas& c)
{
    // Lines with every pen style and a few widths.
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    int y = 10;
    for (TPenStyle s : styles) {
        c.Pen()->SetStyle(s);
        c.Pen()->SetColor(clNavy);
        c.Pen()->SetWidth(1);
        c.MoveTo(10, y);
        c.LineTo(200, y);
        y += 6;
    }
    c.Pen()->SetStyle(psSolid);
    for (int w : {2, 3, 5}) {
        c.Pen()->SetWidth(w);
        c.Pen()->SetColor(clMaroon);
        c.MoveTo(10, y);
        c.LineTo(200, y + 10);
        y += 12;
    }

    // Shapes with solid, clear and hatched brushes.
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(clYellow);
    c.Rectangle(220, 10, 300, 60);
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(310, 10, 390, 60);
    c.Brush()->SetColor(clGreen);
    c.Brush()->SetStyle(bsDiagCross);
    c.Ellipse(400, 10, 480, 60);
    c.Brush()->SetStyle(bsHorizontal);
    c.SetBkMode(TRANSPARENT);
    c.RoundRect(490, 10, 600, 60, 20, 14);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clAqua);
    c.Pen()->SetStyle(psClear);
    c.Rectangle(220, 70, 260, 100);
    c.Pen()->SetStyle(psInsideFrame);
    c.Pen()->SetWidth(4);
    c.Rectangle(270, 70, 330, 100);
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetWidth(1);

    // Arcs.
    c.Brush()->SetColor(clFuchsia);
    c.Arc(10, 70, 90, 130, 90, 70, 10, 130);
    c.Chord(100, 70, 180, 130, 180, 100, 100, 80);
    c.Pie(340, 70, 420, 130, 420, 70, 340, 70);
    c.SetArcDirection(AD_CLOCKWISE);
    c.Pie(430, 70, 510, 130, 510, 70, 430, 70);
    c.SetArcDirection(AD_COUNTERCLOCKWISE);
    c.MoveTo(520, 70);
    c.ArcTo(520, 80, 600, 130, 600, 100, 520, 100);
    c.LineTo(610, 140);
    c.MoveTo(190, 140);
    c.AngleArc(190, 170, 25, 30.0f, 240.0f);

    // Polygons, polylines and curves.
    const TPoint star[] = {{30, 150}, {45, 200}, {5, 170}, {55, 170}, {15, 200}};
    c.Brush()->SetColor(clRed);
    c.SetPolyFillMode(ALTERNATE);
    c.Polygon(star, 5);
    const TPoint star2[] = {{90, 150}, {105, 200}, {65, 170}, {115, 170}, {75, 200}};
    c.SetPolyFillMode(WINDING);
    c.Polygon(star2, 5);
    const TPoint zig[] = {{120, 150}, {130, 200}, {140, 150}, {150, 200}};
    c.Pen()->SetWidth(2);
    c.Polyline(zig, 4);
    c.Pen()->SetWidth(1);
    const TPoint bez[] = {{230, 150}, {260, 110}, {300, 230}, {330, 160}};
    c.PolyBezier(bez, 4);
    c.MoveTo(340, 160);
    const TPoint bezTo[] = {{360, 120}, {380, 220}, {400, 160}};
    c.PolyBezierTo(bezTo, 3);
    const TPoint lineTo[] = {{420, 150}, {430, 190}, {450, 160}};
    c.PolylineTo(lineTo, 3);

    // Brush fills and pixels.
    c.Brush()->SetColor(clTeal);
    c.FillRect(TRect(470, 150, 520, 190));
    c.Brush()->SetColor(clRed);
    c.FrameRect(TRect(530, 150, 580, 190));
    c.Brush()->SetColor(clOlive);
    c.PatBlt(TRect(590, 150, 630, 190), PATCOPY);
    for (int i = 0; i < 20; ++i)
        c.SetPixel(600 + i, 200, 0x0000FF);

    // Text: fonts, styles, alignment, backgrounds, clipping, rotation.
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clWhite);
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(10);
    c.Font()->SetColor(clBlack);
    c.TextOut(10, 220, QStringLiteral("Hello, world! ÄÖÜ äöü ß € 0123456789"));
    c.Font()->SetStyle(1 << fsBold);
    c.TextOut(10, 240, QStringLiteral("Bold Arial text"));
    c.Font()->SetStyle((1 << fsItalic) | (1 << fsUnderline));
    c.Font()->SetName(QStringLiteral("Times New Roman"));
    c.Font()->SetSize(12);
    c.TextOut(10, 260, QStringLiteral("Italic underlined Times"));
    c.Font()->SetStyle(1 << fsStrikeOut);
    c.Font()->SetName(QStringLiteral("Courier New"));
    c.Font()->SetColor(clBlue);
    c.TextOut(10, 285, QStringLiteral("Struck-out Courier"));
    c.Font()->SetStyle(0);
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(9);
    c.Font()->SetColor(clMaroon);
    c.Brush()->SetColor(clYellow);
    c.TextOut(300, 220, QStringLiteral("Opaque text background"));
    c.Brush()->SetStyle(bsClear);
    c.TextOut(300, 240, QStringLiteral("Transparent text background"));
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clSilver);
    c.TextRect(TRect(300, 260, 400, 278), 302, 262, QStringLiteral("Clipped text that runs far past its box"));
    c.SetTextAlign(TA_RIGHT | TA_BASELINE);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(630, 300, QStringLiteral("Right on the baseline"));
    c.SetTextAlign(TA_CENTER | TA_BOTTOM);
    c.TextOut(500, 330, QStringLiteral("Centred at the bottom"));
    c.SetTextAlign(TA_LEFT | TA_TOP);
    const int dx[] = {12, 12, 12, 12, 12};
    c.ExtTextOut(10, 310, 0, nullptr, u"Wide!", dx);
    const TRect clip(100, 310, 160, 322);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clLime);
    c.ExtTextOut(100, 310, ETO_CLIPPED | ETO_OPAQUE, &clip, u"Opaque clipped box text", nullptr);
    c.Font()->SetOrientation(450);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(200, 420, QStringLiteral("Rotated 45 degrees"));
    c.Font()->SetOrientation(900);
    c.TextOut(30, 480, QStringLiteral("Upwards"));
    c.Font()->SetOrientation(0);
    c.Font()->SetWidth(3);
    c.TextOut(300, 350, QStringLiteral("Narrow font"));
    c.Font()->SetWidth(0);

    // Formatted text.
    c.Font()->SetColor(clBlack);
    TRect box(300, 370, 460, 460);
    c.Pen()->SetColor(clGray);
    c.Rectangle(box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1);
    c.Brush()->SetStyle(bsClear);
    c.DrawText(QStringLiteral("A longer paragraph that breaks into several lines inside its box, centred."),
               box, DT_WORDBREAK | DT_CENTER);
    TRect single(470, 370, 630, 400);
    c.DrawText(QStringLiteral("&Right\tand tabs"), single, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_EXPANDTABS);

    // Bitmaps.
    const QImage pic = SamplePicture();
    c.Draw(10, 520, pic);
    c.StretchDraw(TRect(60, 520, 160, 600), pic);
    c.StretchDraw(TRect(260, 520, 170, 580), pic);   // mirrored

    // Clipping with saved states.
    const int level = c.SaveDC();
    c.IntersectClipRect(TRect(300, 500, 400, 560));
    c.ExcludeClipRect(TRect(330, 520, 360, 540));
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clPurple);
    c.Pen()->SetColor(clBlack);
    c.Ellipse(280, 480, 420, 580);
    c.RestoreDC(level);
    c.Brush()->SetColor(clSkyBlue);
    c.Rectangle(420, 500, 470, 540);

    // Transforms: rotation and scale.
    const int level2 = c.SaveDC();
    QTransform t;
    t.translate(520, 560);
    t.rotate(30);
    c.SetWorldTransform(t);
    c.Brush()->SetColor(clCream);
    c.Pen()->SetColor(clRed);
    c.Rectangle(0, 0, 80, 40);
    c.Font()->SetColor(clGreen);
    c.TextOut(2, 2, QStringLiteral("Turned"));
    c.Ellipse(0, 50, 60, 80);
    c.RestoreDC(level2);
    const int level3 = c.SaveDC();
    c.SetWorldTransform(QTransform::fromScale(2, 2) * QTransform::fromTranslate(10, 620));
    c.Brush()->SetColor(clMoneyGreen);
    c.Pen()->SetWidth(1);
    c.Rectangle(0, 0, 40, 30);
    c.TextOut(2, 32, QStringLiteral("Scaled"));
    c.StretchDraw(TRect(50, 0, 90, 30), pic);
    c.RestoreDC(level3);

    // Paths: a shape with a hole, and a path as clipping.
    c.BeginPath();
    const TPoint outer[] = {{200, 620}, {300, 620}, {300, 700}, {200, 700}};
    const TPoint inner[] = {{220, 640}, {280, 640}, {280, 680}, {220, 680}};
    c.Polygon(outer, 4);
    c.Polygon(inner, 4);
    c.EndPath();
    c.SetPolyFillMode(ALTERNATE);
    c.Brush()->SetColor(clNavy);
    c.FillPath();
    const int level4 = c.SaveDC();
    c.BeginPath();
    c.Ellipse(320, 620, 420, 720);
    c.EndPath();
    c.SelectClipPath(RGN_AND);
    c.Brush()->SetColor(clRed);
    c.Brush()->SetStyle(bsCross);
    c.SetBkMode(OPAQUE);
    c.Pen()->SetStyle(psClear);
    c.Rectangle(300, 600, 440, 740);
    c.RestoreDC(level4);
    c.Pen()->SetStyle(psSolid);
    c.BeginPath();
    c.MoveTo(450, 620);
    c.LineTo(560, 640);
    c.LineTo(480, 700);
    c.EndPath();
    c.Pen()->SetWidth(3);
    c.Pen()->SetColor(clPurple);
    c.StrokePath();
    c.Pen()->SetWidth(1);

    // A text after all the state changes, to see state restored correctly.
    c.Font()->SetColor(clBlack);
    c.Font()->SetSize(11);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(10, 860, QStringLiteral("The end of the scene."));
}

int CountDifferences(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i)
            if (std::abs(qRed(p[i]) - qRed(q[i])) > tolerance || std::abs(qGreen(p[i]) - qGreen(q[i])) > tolerance
                || std::abs(qBlue(p[i]) - qBlue(q[i])) > tolerance)
                ++n;
    }
    return n;
}

} // namespace lm::test
