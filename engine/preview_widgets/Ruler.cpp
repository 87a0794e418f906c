/*
 * Draws and measures the ruler control. Each setter stores a changed value and repaints. Measure
 * derives the pixel scale, the long unit and the tick count from the range, the margins, the
 * widget's length and its font. Every query and every paint works from a fresh Measure rather than
 * a cached one, so size and font changes take effect at once. paintEvent fills the background,
 * draws the ticks when a unit was found, and then draws the hair line. Mouse movement feeds the
 * hint label, and leaving the ruler hides it.
 */
#include "engine/preview_widgets/Ruler.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/values/FormatSettings.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace {

// Rounds to the nearest integer, ties to even, as all layout arithmetic does.
int roundEven(double v)
{
    // std::nearbyint uses the current rounding mode, which by default rounds ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

} // namespace

TvxRuler::TvxRuler(QWidget* parent) : QWidget(parent)
{
    QFont f = font();
    f.setPointSize(6);
    setFont(f);
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which the position hint
    // needs. The opaque-paint attribute tells Qt that paintEvent covers every pixel, so Qt skips
    // erasing first.
    resize(265, 33);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TvxRuler::~TvxRuler()
{
    // FHint is a QPointer, so it is null if the label was already destroyed; deleting null does
    // nothing.
    delete FHint;
}

void TvxRuler::SetBevelInner(TBevelCut value)
{
    if (StoreIfChanged(FBevelInner, value))
        update();
}

void TvxRuler::SetBevelOuter(TBevelCut value)
{
    if (StoreIfChanged(FBevelOuter, value))
        update();
}

void TvxRuler::SetRulerAlignment(TvxRulerAlignment value)
{
    if (StoreIfChanged(FAlignment, value))
        update();
}

// Shared by the four double setters: a repaint happens only when the stored value really changes.
void TvxRuler::SetValue(double& field, double value)
{
    if (StoreIfChanged(field, value))
        update();
}

void TvxRuler::SetRulerStart(double value)
{
    // For example, with the end at 100, SetRulerStart(100) is ignored. A start above the end is
    // still accepted; Measure then sees a span of zero or less and draws no scale.
    if (value != FEnd)
        SetValue(FStart, value);
}

void TvxRuler::SetRulerEnd(double value)
{
    if (value != FStart)
        SetValue(FEnd, value);
}

void TvxRuler::SetRulerStartMargin(double value)
{
    SetValue(FStartMargin, value);
}

void TvxRuler::SetRulerEndMargin(double value)
{
    SetValue(FEndMargin, value);
}

void TvxRuler::SetRulerType(TvxRulerType value)
{
    if (StoreIfChanged(FType, value))
        update();
}

void TvxRuler::SetShowPositionHint(bool value)
{
    // No repaint is needed: the hint is a separate window, not part of the ruler's face.
    FShowPositionHint = value;
    if (!value && FHint)
        FHint->hide();
}

void TvxRuler::SetDrawPositionHair(bool value)
{
    if (StoreIfChanged(FDrawPositionHair, value))
        update();
}

void TvxRuler::SetHairColor(TColor value)
{
    if (StoreIfChanged(FHairColor, value))
        update();
}

TvxRuler::TLayout TvxRuler::Measure() const
{
    TLayout layout;
    // Worked example: a width of 265, a range of 0 to 100 and no margins give a total of 100 and a
    // scale of 2.65 px per unit. If "100" is 15 px wide, labelRoom is 30. The steps give 1→3, 2→5,
    // 5→13 and 10→26 (26.5 rounds to even), and 20→53, which is at least 30. So LongUnit is 20 and
    // LongTicks is 5.
    const double span = FEnd - FStart;
    const double total = span + FStartMargin + FEndMargin;
    const int length = Length();
    // Without a length, a span or a total there is no scale to draw.
    if (length <= 0 || span <= 0 || total <= 0)
        return layout;
    layout.Span = span;
    layout.Scale = length / total;
    const QString widest = QString::number(total);
    const QFontMetrics metrics = fontMetrics();
    // A vertical ruler stacks its labels along its length, so only the text height limits how
    // close they may be.
    const int labelRoom = 2 * (FType == rtHoriz ? metrics.horizontalAdvance(widest) : metrics.height());
    // 1, 2, 5, 10, 20, 50, ...: the first that leaves room for the labels,
    // or the first whose tick would lie beyond the ruler.
    static constexpr int steps[] = {1, 2, 5};
    // The inner break only leaves the steps loop; the outer condition on LongUnit ends the
    // decades. The largest candidate, 5 × 100000000, still fits in an int.
    for (int decade = 1; decade <= 100000000 && layout.LongUnit == 0; decade *= 10)
        for (int step : steps) {
            const int pixels = roundEven(step * decade * layout.Scale);
            // A unit longer than the whole ruler shows at most its first tick, so a larger one
            // could not draw anything different.
            if (pixels >= labelRoom || pixels > length) {
                layout.LongUnit = step * decade;
                break;
            }
        }
    // If no candidate fits, an all-zero layout means there is nothing to draw, and LongUnit() and
    // Scale() report 0.
    if (layout.LongUnit == 0)
        return TLayout();
    // A span of 95 with a unit of 20 gives 4, and DrawTicks then visits ticks 0 to 4 inclusive,
    // five in all.
    layout.LongTicks = int(std::floor(span / layout.LongUnit));
    return layout;
}

int TvxRuler::LongUnit()
{
    return Measure().LongUnit;
}

double TvxRuler::Scale()
{
    return Measure().Scale;
}

// ValueAt is offset by one pixel from PositionOf. With a scale of 2.65 and no margin, ValueAt(52)
// is 53 / 2.65 = 20, and PositionOf(20) is 53.
double TvxRuler::ValueAt(int p)
{
    const double scale = Measure().Scale;
    if (scale == 0)
        return 0;
    return (p + 1) / scale - FStartMargin;
}

// v counts from RulerStart, as the tick labels do: tick i sits at PositionOf(i × LongUnit) and is
// labelled RulerStart + i × LongUnit.
int TvxRuler::PositionOf(double v)
{
    return roundEven((FStartMargin + v) * Measure().Scale);
}

void TvxRuler::ShowPosition(int p)
{
    // FHairPos starts at -100, off the widget, so no hair shows until the first ShowPosition.
    if (!FDrawPositionHair || !isVisible() || p == FHairPos)
        return;
    FHairPos = p;
    update();
}

void TvxRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (OnDrawBackGround) {
        Guarded([&] { OnDrawBackGround(p); });
    } else {
        // Visual themes are on: the background is a button face.
        QStyleOptionButton face;
        face.initFrom(this);
        face.rect = rect();
        face.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &face, &p, this);
    }
    // The layout is measured once per paint and passed to DrawTicks, so the ticks and their labels
    // agree.
    const TLayout layout = Measure();
    if (layout.LongUnit > 0)
        DrawTicks(p, layout);
    DrawHair(p);
}

void TvxRuler::DrawTicks(QPainter& p, const TLayout& layout)
{
    p.setPen(ColorToQColor(clBlack));
    p.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const int length = Length();
    const int w = width(), h = height();
    const bool rightDown = FAlignment == raRightDown;
    auto position = [&](double v) { return roundEven((FStartMargin + v) * layout.Scale); };
    // i runs up to LongTicks inclusive, so a tick falling exactly at the end of the span is still
    // visited.
    for (int i = 0; i <= layout.LongTicks; ++i) {
        const int at = position(double(i) * layout.LongUnit);
        // A long tick at pixel 1 or less, or at length - 1 or more, is skipped together with its
        // label. Half ticks have no such check.
        if (at > 1 && at < length - 1) {
            const QString label = QString::number(FStart + double(i) * layout.LongUnit);
            if (FType == rtHoriz) {
                // Horizontal ticks: with raRightDown the tick runs from h - 2 up to y = 18 and the
                // label starts at y = 5. With raLeftUp it runs from y = 2 down to h - 20 and the
                // label starts at h - 18. The label is centred on the tick.
                p.drawLine(at, rightDown ? h - 2 : 2, at, rightDown ? 18 : h - 20);
                const int textWidth = metrics.horizontalAdvance(label);
                const int top = rightDown ? 5 : h - 18;
                p.drawText(QRect(at - textWidth / 2, top, textWidth + 1, metrics.height()), Qt::AlignCenter, label);
            } else {
                p.drawLine(rightDown ? w - 2 : 2, at, 18, at);
                // The trailing space widens the text rectangle by one space.
                const QString text = label + u' ';
                const int left = rightDown ? 4 : 20;
                p.drawText(QRect(left, at - metrics.height() / 2, metrics.horizontalAdvance(text), metrics.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
        // A half tick falls only between a tick and the next one inside the span. For a span of
        // 100 and a unit of 20, i = 5 sits at 100, which is not below 100, so there is no half
        // tick at 110.
        if (double(i) * layout.LongUnit < layout.Span) {
            const int half = position(double(i) * layout.LongUnit + layout.LongUnit / 2.0);
            if (FType == rtHoriz)
                p.drawLine(half, rightDown ? h - 2 : 2, half, rightDown ? h - 2 - 12 : 2 + 12);
            else
                p.drawLine(rightDown ? w - 2 : 2, half, rightDown ? w - 2 - 12 : 2 + 12, half);
        }
    }
}

void TvxRuler::DrawHair(QPainter& p)
{
    if (!FDrawPositionHair)
        return;
    p.setPen(ColorToQColor(FHairColor));
    // The hair spans the ruler's thickness, leaving 2 px at each edge.
    if (FType == rtHoriz)
        p.drawLine(FHairPos, 2, FHairPos, height() - 2);
    else
        p.drawLine(2, FHairPos, width() - 2, FHairPos);
}

void TvxRuler::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!FShowPositionHint)
        return;
    const QPoint pos = event->position().toPoint();
    if (!FHint) {
        // The hint window is created on the first move made while hints are on, and reused after
        // that.
        FHint = CreateHintWindow();
    }
    // The value is shown for the axis the ruler measures, with two decimals, 15 px to the right of
    // the cursor.
    FHint->setText(FormatFloat(QStringLiteral("#.00"), ValueAt(FType == rtHoriz ? pos.x() : pos.y())));
    FHint->adjustSize();
    FHint->move(mapToGlobal(pos) + QPoint(15, 0));
    FHint->show();
}

void TvxRuler::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (FHint)
        FHint->hide();
    // DoMouseLeave is virtual and runs after the hint is hidden, so an override sees the hint
    // already gone.
    DoMouseLeave();
}

void TvxRuler::DoMouseLeave()
{
    if (OnMouseLeave)
        Guarded([this] { OnMouseLeave(); });
}

void TvxRuler::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes label sizes and therefore the long unit Measure picks, so the ruler
    // repaints.
    if (event->type() == QEvent::FontChange)
        update();
}
