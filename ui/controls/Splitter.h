#pragma once
// TvxSplitter: a splitter between an aligned control (its neighbour, on the
// side the splitter is aligned to) and the rest of the parent. Dragging it
// resizes the neighbour; clicking the grip in its middle collapses the
// neighbour to nothing and a second click restores it. The grip's arrow
// points the way the neighbour will move. The splitter and its neighbour
// are aligned in their parent (SetAlign of AlignLayout.h), the splitter
// after its neighbour.

#include "ui/controls/AlignLayout.h"

#include <QPointer>
#include <QWidget>

#include <array>

enum TGripType { gtRaised, gtSunken };

class TvxSplitter : public QWidget
{
    Q_OBJECT

public:
    explicit TvxSplitter(QWidget* parent = nullptr);

    bool ShowGrip() const { return FShowGrip; }
    void SetShowGrip(bool value);
    TGripType GripType() const { return FGripType; }
    void SetGripType(TGripType value);
    // The smallest size a drag leaves the neighbour (30 at creation).
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = std::max(0, value); }

    TAlign Align() const { return AlignOf(this); }
    bool Collapsed() const { return FCollapsed; }
    bool Hot() const { return FHot; }
    bool Pressed() const { return FPressed; }
    // The area whose click collapses or restores the neighbour.
    QRect GripRect() const;
    // The control this splitter resizes, found next to it on its aligned
    // side; nullptr when there is none.
    QWidget* Neighbour() const;
    // The three corners of the grip's arrow.
    std::array<QPoint, 3> ArrowPoints() const;

    // Collapses the neighbour or restores the size it had.
    void ToggleCollapsed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool FShowGrip = true;
    TGripType FGripType = gtRaised;
    int FMinSize = 30;
    bool FPressed = false;
    bool FHot = false;
    bool FCollapsed = false;
    int FSizeBeforeCollapse = 0;
    bool FDragging = false;
    QPoint FDragStart;
    int FDragStartSize = 0;
    QPointer<QWidget> FDragNeighbour;

    bool Horizontal() const;   // aligned left or right: a vertical bar
    int NeighbourSize(const QWidget* neighbour) const;
    void SetNeighbourSize(QWidget* neighbour, int size);
};
