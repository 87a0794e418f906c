/*
 * Extends QListWidget with its own mouse handling. A press records the pressed row and place.
 * Moves then either drive a reorder drag, where DragOver marks the target and DropAt moves the
 * item, or show a hint label over items too wide for the viewport. The release ends a drag without
 * passing to the list. FDropIndex and FHintIndex are -1 while no mark or hint is shown, and
 * leaving the list clears both. Focus swaps the palette's Base colour with ColorOnFocus and back.
 */
#include "ui/controls/ListBox.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

TvxListBox::TvxListBox(QWidget* parent) : QListWidget(parent), FColorOnFocus(ColorToQColor(clWindow))
{
    // Qt's own drag and drop stays off; reordering comes from the mouse handlers below.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tracking on both the viewport and the list lets moves arrive with no button held, which the
    // hints need.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    // A hint sits over an item's place on screen, so any scroll removes it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideHint(); });
}

TvxListBox::~TvxListBox()
{
    // The QPointer is null if the hint was already freed, and the delete then does nothing.
    delete FHint;
}

void TvxListBox::SetHintForLongStrings(bool value)
{
    FHintForLongStrings = value;
    if (!value)
        HideHint();
}

int TvxListBox::RowAt(const QPoint& pos) const
{
    const QListWidgetItem* item = itemAt(pos);
    // Returns -1 for empty space, such as below the last item.
    return item ? row(item) : -1;
}

void TvxListBox::MoveItem(int from, int to)
{
    QListWidgetItem* item = takeItem(from);
    insertItem(to, item);
    // The moved item stays the current one, which MoveUp and MoveDown read back.
    setCurrentRow(to);
}

void TvxListBox::MoveUp()
{
    const int index = currentRow();
    if (index < 1)
        return;
    MoveItem(index, index - 1);
    // Example: current row 3 moves to 2, and OnReorder gets (3, 2).
    if (OnReorder)
        OnReorder(currentRow() + 1, currentRow());
}

void TvxListBox::MoveDown()
{
    const int index = currentRow();
    // No current item, or the current item is already the last: nothing moves.
    if (index < 0 || index >= count() - 1)
        return;
    MoveItem(index, index + 1);
    if (OnReorder)
        OnReorder(currentRow() - 1, currentRow());
}

void TvxListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    FColorBeforeFocus = palette().color(QPalette::Base);
    QPalette p = palette();
    p.setColor(QPalette::Base, FColorOnFocus);
    setPalette(p);
}

void TvxListBox::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    // Restores only a colour that a focus-in has remembered.
    if (!FColorBeforeFocus.isValid())
        return;
    QPalette p = palette();
    p.setColor(QPalette::Base, FColorBeforeFocus);
    setPalette(p);
}

void TvxListBox::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    // Read after the base handler, so a press on an item gives that item's row.
    FPressedIndex = currentRow();
    FPressPos = event->position().toPoint();
    FDragging = false;
    HideHint();
}

void TvxListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A drag needs DragDropReorder, the left button and a row at the press. It starts once the
    // mouse is startDragDistance (Manhattan) from the press, and from then on the base handler is
    // skipped so the selection does not follow the mouse.
    if (FDragDropReorder && (event->buttons() & Qt::LeftButton) && FPressedIndex >= 0) {
        if (!FDragging && (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance())
            FDragging = true;
        if (FDragging) {
            Guarded([&] { DragOver(pos); });
            return;
        }
    }
    QListWidget::mouseMoveEvent(event);
    if (!FHintForLongStrings)
        return;
    const int index = RowAt(pos);
    if (index < 0) {
        HideHint();
        return;
    }
    // The item just pressed keeps quiet until the mouse reaches another.
    if (index == FPressedIndex)
        return;
    // Cleared once the mouse is over another item, so coming back to the pressed item shows its
    // hint too.
    FPressedIndex = -1;
    Guarded([&] { ShowHintFor(index); });
}

void TvxListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDragging) {
        FDragging = false;
        // The release of a drag goes to DropAt and not to QListWidget.
        Guarded([&] { DropAt(event->position().toPoint()); });
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void TvxListBox::DragOver(const QPoint& pos)
{
    const int target = RowAt(pos);
    // Near the edges the list scrolls a line so items beyond can be reached.
    if (target >= 0 && pos.y() > viewport()->height() - 10) {
        SetDropMark(-1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    } else if (pos.y() < 10 && verticalScrollBar()->value() > 0) {
        SetDropMark(-1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    }
    SetDropMark(target >= 0 && target != currentRow() ? target : -1);
}

void TvxListBox::DropAt(const QPoint& pos)
{
    SetDropMark(-1);
    const int from = currentRow();
    const int to = RowAt(pos);
    // Dropped on itself or below the last item: nothing moves.
    if (from < 0 || to < 0 || to == from)
        return;
    // The item lands at the target row: dropping row 1 on row 4 puts it at 4, and rows 2 to 4 move
    // up one.
    MoveItem(from, to);
    if (OnReorder)
        OnReorder(from, to);
}

void TvxListBox::SetDropMark(int index)
{
    // Repaints only when the mark moves.
    if (index == FDropIndex)
        return;
    FDropIndex = index;
    viewport()->update();
}

void TvxListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    // The marked row may be gone since the mark was set, so it is checked before drawing.
    if (FDropIndex < 0 || !item(FDropIndex))
        return;
    QPainter p(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = visualItemRect(item(FDropIndex));
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

void TvxListBox::ShowHintFor(int index)
{
    QString text = item(index)->text();
    // The handler may change or empty the text; an empty text shows no hint.
    if (OnGetHintText)
        OnGetHintText(index, text);
    if (text.isEmpty()) {
        HideHint();
        return;
    }
    if (!FHint) {
        FHint = CreateHintWindow();
        FHint->setFont(font());
    }
    const QFontMetrics metrics(FHint->font());
    // One space's width is added as room. The hint shows only when the result is wider than the
    // viewport, unless AlwaysShowHint is set.
    const int width = metrics.horizontalAdvance(text) + metrics.horizontalAdvance(u' ');
    if (!FAlwaysShowHint && width <= viewport()->width()) {
        HideHint();
        return;
    }
    // A visible hint for the same item is not placed again; HideHint resets FHintIndex, so a later
    // call places it afresh.
    if (FHintIndex == index && FHint->isVisible())
        return;
    const QRect r = visualItemRect(item(index));
    // Example: an item at viewport (0, 20), 16 high, gives a hint at (-1, 17), 18 high, mapped to
    // screen coordinates.
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(r.left() - 1, r.top() - 3));
    FHint->setText(text);
    FHint->setGeometry(topLeft.x(), topLeft.y(), width, r.height() + 2);
    FHint->show();
    FHintIndex = index;
}

void TvxListBox::HideHint()
{
    if (FHint)
        FHint->hide();
    FHintIndex = -1;
}

void TvxListBox::leaveEvent(QEvent* event)
{
    QListWidget::leaveEvent(event);
    // Leaving the list drops both the hint and a drag's mark.
    HideHint();
    SetDropMark(-1);
    if (OnMouseLeave)
        Guarded([this] { OnMouseLeave(); });
}
