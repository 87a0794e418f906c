#pragma once
// TvxrShape: rectangles, ellipses, rounded rectangles and lines with
// optional arrow heads, drawn with the object's pen and brush.

#include "engine/objects/Printable.h"
#include "platform/emf/GdiTypes.h"

class TCanvas;

enum TShapeType {
    ostRectangle,
    ostHorizLine,
    ostVertLine,
    ostEllipse,
    ostRoundRect,
    ostDiagonalLine,
    ostMirrorDiagonalLine,
};
const EnumInfo& ShapeTypeInfo();

enum TArrowType { atNone, atArrow };
const EnumInfo& ArrowTypeInfo();

// A filled arrow head with its tip at tip; angleDegrees is the direction
// from the tip into the line (y grows downwards).
void DrawArrowHead(TCanvas& canvas, const TPoint& tip, double angleDegrees, int width, int length);

class TvxrShape : public TvxrPrintable
{
    LM_CLASS(TvxrShape)
public:
    explicit TvxrShape(TComponent* owner);

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType value) { FShape = value; }
    TArrowType StartLine() const { return FStartLine; }
    void SetStartLine(TArrowType value) { FStartLine = value; }
    TArrowType EndLine() const { return FEndLine; }
    void SetEndLine(TArrowType value) { FEndLine = value; }

    // Draws the shape into the rectangle (x1, y1)-(x2, y2) with arrow heads
    // of arrowSize (width and length) at the ends that have one.
    void DrawShape(TCanvas& canvas, int x1, int y1, int x2, int y2, int arrowSize) const;

    void Print(int offsetX, int offsetY) override;
    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;

private:
    TShapeType FShape = ostRectangle;
    TArrowType FStartLine = atNone;
    TArrowType FEndLine = atNone;
};
