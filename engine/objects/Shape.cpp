#include "engine/objects/Shape.h"

#include "engine/pages/Printer.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "platform/emf/Canvas.h"

#include <QtMath>

#include <cmath>

const EnumInfo& ShapeTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TShapeType"),
                               {QStringLiteral("ostRectangle"), QStringLiteral("ostHorizLine"),
                                QStringLiteral("ostVertLine"), QStringLiteral("ostEllipse"),
                                QStringLiteral("ostRoundRect"), QStringLiteral("ostDiagonalLine"),
                                QStringLiteral("ostMirrorDiagonalLine")});
    return info;
}

const EnumInfo& ArrowTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TArrowType"), {QStringLiteral("atNone"), QStringLiteral("atArrow")});
    return info;
}

void DrawArrowHead(TCanvas& canvas, const TPoint& tip, double angleDegrees, int width, int length)
{
    // The half opening is the tangent of half the width-to-length ratio,
    // taken as an angle: the heads keep the look reports were laid out with.
    const double half = std::tan(double(width) / length / 2);
    const double a = qDegreesToRadians(angleDegrees);
    const TPoint p1(tip.x() + int(std::ceil(length * std::cos(a + half))),
                    tip.y() + int(std::ceil(length * std::sin(a + half))));
    const TPoint p2(tip.x() + int(std::ceil(length * std::cos(a - half))),
                    tip.y() + int(std::ceil(length * std::sin(a - half))));
    const TPoint head[] = {tip, p1, p2};
    canvas.Polygon(head, 3);
}

const ClassInfo& TvxrShape::StaticClassInfo()
{
    using S = TvxrShape;
    static const ClassInfo info =
        ClassBuilder<S, TvxrPrintable>(QStringLiteral("TvxrShape"))
            .Enumeration(QStringLiteral("Shape"), &S::Shape, &S::SetShape, ShapeTypeInfo())
            .Enumeration(QStringLiteral("StartLine"), &S::StartLine, &S::SetStartLine, ArrowTypeInfo())
            .Enumeration(QStringLiteral("EndLine"), &S::EndLine, &S::SetEndLine, ArrowTypeInfo())
            .Boolean(QStringLiteral("AlignToBandBottom"), &TvxrPrintable::AlignToBandBottom,
                     &TvxrPrintable::SetAlignToBandBottom, false)
            .Integer(QStringLiteral("TabOrder"), &TvxrPrintable::TabOrder, &TvxrPrintable::SetTabOrder)
            .Object(QStringLiteral("Brush"), &TvxrPrintable::Brush, &TvxrPrintable::SetBrush, TBrush::StaticClassInfo())
            .Object(QStringLiteral("Pen"), &TvxrPrintable::Pen, &TvxrPrintable::SetPen, TPen::StaticClassInfo())
            .ScriptEvent(QStringLiteral("OnPrint"), &TvxrPrintable::OnPrint, &TvxrPrintable::SetOnPrint)
            .ScriptEvent(QStringLiteral("OnPrinted"), &TvxrPrintable::OnPrinted, &TvxrPrintable::SetOnPrinted)
            .Build();
    return info;
}

TvxrShape::TvxrShape(TComponent* owner) : TvxrPrintable(owner) {}

void TvxrShape::DrawShape(TCanvas& canvas, int x1, int y1, int x2, int y2, int arrowSize) const
{
    const int halfH = (y2 - y1) / 2;
    const int halfW = (x2 - x1) / 2;
    // The slope as an angle in (-90, 90], without dividing: a shape of no
    // width is a vertical line.
    const auto slope = [&] {
        double deg = qRadiansToDegrees(std::atan2(double(y2 - y1), double(x2 - x1)));
        if (deg > 90)
            deg -= 180;
        else if (deg <= -90)
            deg += 180;
        return deg;
    };
    const auto line = [&](int ax, int ay, int bx, int by) {
        canvas.MoveTo(ax, ay);
        canvas.LineTo(bx, by);
    };
    const auto arrows = [&](const TPoint& startTip, double startAngle, const TPoint& endTip, double endAngle) {
        if (FStartLine == atArrow)
            DrawArrowHead(canvas, startTip, startAngle, arrowSize, arrowSize);
        if (FEndLine == atArrow)
            DrawArrowHead(canvas, endTip, endAngle, arrowSize, arrowSize);
    };
    switch (FShape) {
    case ostRectangle: canvas.Rectangle(x1, y1, x2, y2); break;
    case ostHorizLine:
        line(x1, y1 + halfH, x2, y1 + halfH);
        arrows(TPoint(x1, y1 + halfH), 0, TPoint(x2, y1 + halfH), 180);
        break;
    case ostVertLine:
        line(x1 + halfW, y1, x1 + halfW, y2);
        arrows(TPoint(x1 + halfW, y1), 90, TPoint(x1 + halfW, y2), 270);
        break;
    case ostEllipse: canvas.Ellipse(x1, y1, x2, y2); break;
    case ostRoundRect: {
        // The corner follows the object's screen width, taken as canvas pixels.
        const int corner = Width() / 4;
        canvas.RoundRect(x1, y1, x2, y2, corner, corner);
        break;
    }
    case ostDiagonalLine: {
        const double deg = slope();
        line(x1, y1, x2, y2);
        arrows(TPoint(x2, y2), deg + 180, TPoint(x1, y1), deg);
        break;
    }
    case ostMirrorDiagonalLine: {
        const double deg = slope();
        line(x1, y2, x2, y1);
        arrows(TPoint(x1, y2), 360 - deg, TPoint(x2, y1), 180 - deg);
        break;
    }
    }
}

void TvxrShape::Print(int offsetX, int offsetY)
{
    if (AlignToBandBottom())
        SetMMHeight(GetBand()->WorkHeight() - MMTop());
    TvxrPage* page = GetPage();
    TvxPrinter* printer = page->Printer();
    printer->Pen()->Assign(Pen());
    printer->Brush()->Assign(Brush());
    const int x1 = printer->MMToPixH(CalcSidePageLeft(offsetX));
    const int y1 = printer->MMToPixV(page->YPos() + offsetY + MMTop());
    const int x2 = x1 + printer->MMToPixH(MMWidth());
    const int y2 = y1 + printer->MMToPixV(MMHeight());
    DrawShape(*printer->Canvas(), x1, y1, x2, y2, printer->MMToPixV(20));
}

void TvxrShape::DeclareScriptVariable(TScriptEngine* script)
{
    DeclareAsScriptVariable(script);
}

void TvxrShape::BindScriptVariable(TScriptEngine* script)
{
    BindAsScriptVariable(script);
}
