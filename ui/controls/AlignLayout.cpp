/*
 * Implements a QLayout that docks each held control to one side of its parent. FItems keeps each
 * layout item with its side, in the order the controls were aligned. SetAlign appends or moves an
 * entry, and setGeometry goes through the sides in a fixed order, cutting each control's strip
 * from a shrinking free rectangle. The free functions find or create the layout on a control's
 * parent and lay it out again at once.
 */
#include "ui/controls/AlignLayout.h"

#include <QWidget>

#include <algorithm>

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent)
{
    // Zero margins make contentsRect the whole parent, so docked controls touch its edges.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    // The layout owns every item it holds, whether SetAlign made it or addItem handed it in; only
    // takeAt gives one back without deleting it.
    for (TItem& item : FItems)
        delete item.Item;
}

int TAlignLayout::IndexOf(const QWidget* control) const
{
    // Items without a widget never match, so the result is -1 for a control the layout does not
    // hold.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Item->widget() == control)
            return int(i);
    return -1;
}

void TAlignLayout::SetAlign(QWidget* control, TAlign align)
{
    if (!control)
        return;
    const int index = IndexOf(control);
    QLayoutItem* item = nullptr;
    // The entry is taken out first, so re-aligning a held control moves it to the end of its new
    // side's stack. Example: with top controls A then B, SetAlign(A, alTop) stacks A below B.
    if (index >= 0) {
        item = FItems[size_t(index)].Item;
        FItems.erase(FItems.begin() + index);
    }
    if (align == alNone) {
        // Only the QWidgetItem wrapper is deleted; the widget stays a child of the parent at its
        // current geometry.
        delete item;
        invalidate();
        return;
    }
    if (!item) {
        // addChildWidget makes the control a child of the layout's parent before a new item wraps
        // it.
        addChildWidget(control);
        item = new QWidgetItem(control);
    }
    FItems.push_back({item, align});
    // invalidate only marks the layout dirty; the free SetAlign then calls RealignControls to lay
    // it out at once.
    invalidate();
}

TAlign TAlignLayout::AlignOf(const QWidget* control) const
{
    const int index = IndexOf(control);
    return index < 0 ? alNone : FItems[size_t(index)].Align;
}

void TAlignLayout::addItem(QLayoutItem* item)
{
    FItems.push_back({item, alNone});
}

QLayoutItem* TAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? FItems[size_t(index)].Item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = FItems[size_t(index)].Item;
    FItems.erase(FItems.begin() + index);
    return item;
}

QSize TAlignLayout::sizeHint() const
{
    // The sides around the client: widths of left and right controls add up
    // beside the client, heights of top and bottom ones above and below.
    int sideWidth = 0, sideHeight = 0, stackHeight = 0, stackWidth = 0;
    QSize client(0, 0);
    for (const TItem& item : FItems) {
        QWidget* w = item.Item->widget();
        if (!w || w->isHidden())
            continue;
        const QSize size = w->size();
        switch (item.Align) {
        case alTop:
        case alBottom:
            stackHeight += size.height();
            stackWidth = std::max(stackWidth, w->minimumSizeHint().width());
            break;
        case alLeft:
        case alRight:
            sideWidth += size.width();
            sideHeight = std::max(sideHeight, w->minimumSizeHint().height());
            break;
        case alClient:
            client = w->sizeHint().expandedTo(QSize(0, 0));
            break;
        case alNone:
            break;
        }
    }
    const QMargins m = contentsMargins();
    // Example: a top toolbar 30 high with minimum width 100, a left panel 120 wide with minimum
    // height 200 and a client hint of 300 x 250 give 420 x 280.
    return QSize(std::max(stackWidth, sideWidth + client.width()) + m.left() + m.right(),
                 stackHeight + std::max(sideHeight, client.height()) + m.top() + m.bottom());
}

QSize TAlignLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Only the margins: the parent may shrink to nothing, and setGeometry clamps sizes at zero and
    // cuts controls off.
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TAlignLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QRect free = contentsRect();
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    };
    // All top controls go first, then bottom, then left and right take the height that remains,
    // and the client comes last.
    for (TAlign side : {alTop, alBottom, alLeft, alRight, alClient})
        for (const TItem& item : FItems) {
            QWidget* w = item.Item->widget();
            if (item.Align != side || !w || w->isHidden())
                continue;
            switch (side) {
            case alTop: {
                // Controls keep their own height even when the parent is too
                // small for them; what lies beyond is cut off.
                const int h = w->height();
                place(w, free.left(), free.top(), free.width(), h);
                // The clamp keeps free from turning inside out. Example: with free top 0 and
                // bottom 99, a 150 high control gives top = min(150, 100) = 100, a height of 0.
                free.setTop(std::min(free.top() + h, free.bottom() + 1));
                break;
            }
            case alBottom: {
                const int h = w->height();
                // The control grows upward from the free bottom edge and can overlap top controls
                // when free is too short.
                place(w, free.left(), free.bottom() + 1 - h, free.width(), h);
                free.setBottom(std::max(free.bottom() - h, free.top() - 1));
                break;
            }
            case alLeft: {
                const int width = w->width();
                place(w, free.left(), free.top(), width, free.height());
                free.setLeft(std::min(free.left() + width, free.right() + 1));
                break;
            }
            case alRight: {
                const int width = w->width();
                place(w, free.right() + 1 - width, free.top(), width, free.height());
                free.setRight(std::max(free.right() - width, free.left() - 1));
                break;
            }
            case alClient:
                // Each visible alClient control gets the same remaining rectangle; no strip is cut
                // from free.
                place(w, free.left(), free.top(), free.width(), free.height());
                break;
            case alNone:
                break;
            }
        }
}

TAlign AlignOf(const QWidget* control)
{
    if (!control || !control->parentWidget())
        return alNone;
    auto* layout = qobject_cast<TAlignLayout*>(control->parentWidget()->layout());
    return layout ? layout->AlignOf(control) : alNone;
}

void SetAlign(QWidget* control, TAlign align)
{
    if (!control || !control->parentWidget())
        return;
    QWidget* parent = control->parentWidget();
    auto* layout = qobject_cast<TAlignLayout*>(parent->layout());
    if (!layout) {
        // A parent that already has a layout of another kind is left alone.
        if (parent->layout())
            return;
        // Constructing the layout with the parent installs it as that parent's layout.
        layout = new TAlignLayout(parent);
    }
    layout->SetAlign(control, align);
    RealignControls(parent);
}

void RealignControls(QWidget* parent)
{
    if (!parent || !parent->layout())
        return;
    parent->layout()->invalidate();
    // activate runs setGeometry now instead of waiting for the next layout request.
    parent->layout()->activate();
}
