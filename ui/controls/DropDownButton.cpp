/*
 * Implements a small self-painted button whose face is a picture, else a caption, else a
 * grey-edged colour box. A hover edge shows while it is hot, and a left release inside after a
 * press emits clicked. Entering one button clears the hot state of its sibling buttons. Setters
 * repaint only when StoreIfChanged reports a change, except SetBitmap, which always repaints.
 */
#include "ui/controls/DropDownButton.h"

#include "engine/base/ExceptionBoundary.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr int kButtonMargin = 2;
}

TvxDropDownButton::TvxDropDownButton(QWidget* parent) : QWidget(parent)
{
    // The starting size matches sizeHint.
    resize(20, 20);
}

void TvxDropDownButton::SetColor(TColor value)
{
    if (StoreIfChanged(FColor, value))
        update();
}

void TvxDropDownButton::SetCaption(const QString& value)
{
    if (StoreIfChanged(FCaption, value))
        update();
}

void TvxDropDownButton::SetBitmap(const QPixmap& value)
{
    FBitmap = value;
    update();
}

void TvxDropDownButton::SetHot(bool value)
{
    if (StoreIfChanged(FHot, value))
        update();
}

void TvxDropDownButton::enterEvent(QEnterEvent*)
{
    // Only direct children of the same parent are cleared.
    if (QWidget* parent = parentWidget())
        for (TvxDropDownButton* other : parent->findChildren<TvxDropDownButton*>(Qt::FindDirectChildrenOnly))
            if (other != this)
                other->SetHot(false);
    SetHot(true);
}

void TvxDropDownButton::leaveEvent(QEvent*)
{
    SetHot(false);
}

void TvxDropDownButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    update();
}

void TvxDropDownButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no press on this button is ignored.
    if (event->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    update();
    // A release outside cancels the press without a click.
    if (rect().contains(event->position().toPoint()))
        Guarded([this] { Q_EMIT clicked(); });
}

void TvxDropDownButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The face is inset 2 px on each side, so the edge drawn over rect() does not cover it.
    const QRect inner = rect().adjusted(kButtonMargin, kButtonMargin, -kButtonMargin, -kButtonMargin);
    if (!FBitmap.isNull()) {
        p.drawPixmap(inner, FBitmap);
    } else if (!FCaption.isEmpty()) {
        p.drawText(inner, Qt::AlignCenter, FCaption);
    } else {
        p.setPen(ColorToQColor(clGray));
        if (FColor == clNone)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(ColorToQColor(FColor));
        // One pixel less on the right and bottom keeps the 1 px pen's outline inside inner.
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    if (FHot)
        qDrawShadePanel(&p, rect(), palette(), FPressed, 1);
}
