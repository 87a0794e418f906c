#pragma once
// Docking of child controls to the sides of their parent, as forms lay out
// panels, tool bars and splitters: alTop and alBottom controls take the
// whole width at their own height, stacked from the top and from the bottom
// edge; alLeft and alRight take the remaining height at their own width,
// from the left and from the right; one alClient control fills what is left.
// Within one side, controls stack in the order they were aligned. A hidden
// control leaves the flow and the others close up. Controls the layout does
// not hold (alNone) keep their own geometry.
//
// A control's size across its side is its current size, so resizing it (a
// splitter collapsing its neighbour, a user dragging) and calling
// RealignControls re-lays the others out around it.
//
//     SetAlign(toolbar, alTop);
//     SetAlign(inspector, alRight);
//     SetAlign(splitter, alRight);
//     SetAlign(surface, alClient);

#include <QLayout>

#include <vector>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TAlignLayout : public QLayout
{
    Q_OBJECT

public:
    explicit TAlignLayout(QWidget* parent = nullptr);
    ~TAlignLayout() override;

    // Adds a control with its side, or moves one already held to another
    // side (to the end of its stack); alNone releases it.
    void SetAlign(QWidget* control, TAlign align);
    TAlign AlignOf(const QWidget* control) const;

    void addItem(QLayoutItem* item) override;   // held as alNone: placed nowhere
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(FItems.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

private:
    struct TItem
    {
        QLayoutItem* Item;
        TAlign Align;
    };
    std::vector<TItem> FItems;

    int IndexOf(const QWidget* control) const;
};

// The control's side in its parent's align layout (alNone when it has none).
TAlign AlignOf(const QWidget* control);
// Aligns the control in its parent, giving the parent an align layout when
// it has no layout yet. Does nothing for a control without parent or whose
// parent has a layout of another kind.
void SetAlign(QWidget* control, TAlign align);
// Lays the parent's aligned children out again at once.
void RealignControls(QWidget* parent);
