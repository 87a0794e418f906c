#pragma once
// TvxDragOverlay: the feedback of a move or resize drag. It covers a
// container (above its children, transparent to the mouse) and draws the
// rectangles where the dragged controls would go as 2-pixel frames in
// RGB(60, 60, 60); the controls themselves stay where they are until the
// button is released.

#include <QRect>
#include <QVector>
#include <QWidget>

class TvxDragOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit TvxDragOverlay(QWidget* container);

    // The rectangles in the container's coordinates.
    void SetRects(const QVector<QRect>& rects);
    const QVector<QRect>& Rects() const { return FRects; }

    static QColor FrameColor() { return QColor(60, 60, 60); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QRect> FRects;
};

// The part of widget's parent chain that is on screen: the intersection of
// the rectangles of widget and of every parent up to its window, in global
// coordinates.
QRect VisibleGlobalRect(const QWidget* widget);
