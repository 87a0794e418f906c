#pragma once
// TvxRuler: a scale from RulerStart to RulerEnd (millimetres in the print
// preview) along the control's width (rtHoriz) or height (rtVert). The long
// ticks are as far apart as their labels need: LongUnit is the first of 1,
// 2, 5, 10, 20, 50, 100, ... whose length on the scale is at least twice the
// width (height) of the largest number; a short tick marks each half. A hair
// line can follow the mouse over what the ruler measures (ShowPosition),
// and a hint can show the value under the mouse.

#include "engine/widgets/ControlTypes.h"
#include "platform/graphics/Graphics.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>


enum TvxRulerAlignment { raLeftUp, raRightDown };
enum TvxRulerType { rtHoriz, rtVert };
enum TGMeasureUnit { muMM, muInch, muPonits };

class TvxRuler : public QWidget
{
    Q_OBJECT

public:
    explicit TvxRuler(QWidget* parent = nullptr);
    ~TvxRuler() override;

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TvxRulerAlignment RulerAlignment() const { return FAlignment; }
    void SetRulerAlignment(TvxRulerAlignment value);
    double RulerStart() const { return FStart; }
    // A start equal to the end is ignored, and so is an end equal to the
    // start, so the scale keeps a length.
    void SetRulerStart(double value);
    double RulerEnd() const { return FEnd; }
    void SetRulerEnd(double value);
    double RulerStartMargin() const { return FStartMargin; }
    void SetRulerStartMargin(double value);
    double RulerEndMargin() const { return FEndMargin; }
    void SetRulerEndMargin(double value);
    // A label only.
    TGMeasureUnit MeasureUnit() const { return FMeasureUnit; }
    void SetMeasureUnit(TGMeasureUnit value) { FMeasureUnit = value; }
    TvxRulerType RulerType() const { return FType; }
    void SetRulerType(TvxRulerType value);
    bool ShowPositionHint() const { return FShowPositionHint; }
    void SetShowPositionHint(bool value);
    // Switching the hair off removes the one shown; switching it on shows
    // it at the last position.
    bool DrawPositionHair() const { return FDrawPositionHair; }
    void SetDrawPositionHair(bool value);
    TColor HairColor() const { return FHairColor; }
    void SetHairColor(TColor value);

    // Units between labelled ticks (0 while the scale has no length).
    int LongUnit();
    // Pixels per unit of the scale (0 while it has no length).
    double Scale();
    // The value at pixel p: (p + 1) / scale - RulerStartMargin (0 without
    // a scale).
    double ValueAt(int p);
    // The pixel of value v: round((RulerStartMargin + v) x scale).
    int PositionOf(double v);

    // Moves the position hair to pixel p (nothing when it is there).
    void ShowPosition(int p);
    int HairPosition() const { return FHairPos; }
    // The window that shows ValueAt under the mouse (nullptr until shown).
    QLabel* PositionHint() const { return FHint; }

    // Paints the background instead of the themed button face.
    std::function<void(QPainter& painter)> OnDrawBackGround;
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void DoMouseLeave();

private:
    TBevelCut FBevelInner = bvLowered;
    TBevelCut FBevelOuter = bvNone;
    TvxRulerAlignment FAlignment = raRightDown;
    double FStart = 0;
    double FEnd = 100;
    double FStartMargin = 0;
    double FEndMargin = 0;
    TGMeasureUnit FMeasureUnit = muMM;
    TvxRulerType FType = rtHoriz;
    bool FShowPositionHint = false;
    bool FDrawPositionHair = false;
    TColor FHairColor = clRed;
    int FHairPos = -100;
    QPointer<QLabel> FHint;

    // The scale worked out for the current size and range.
    struct TLayout
    {
        double Span = 0;
        double Scale = 0;
        int LongUnit = 0;
        int LongTicks = 0;
    };
    TLayout Measure() const;
    int Length() const { return FType == rtHoriz ? width() : height(); }
    void SetValue(double& field, double value);
    void DrawTicks(QPainter& p, const TLayout& layout);
    void DrawHair(QPainter& p);
};
