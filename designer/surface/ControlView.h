#pragma once
// TvxrControlView: the widget of one page, band or printable object on the
// design surface. It follows its control through the control's observer
// (bounds, look, children, destruction), paints the control's design look
// and hands its mouse events to the objects' mouse rules. Child controls get
// child views, stacked in the order of the controls.

#include "platform/classes/Controls.h"

#include <QWidget>

class TvxrDesignSurface;

class TvxrControlView : public QWidget, public IControlObserver
{
    Q_OBJECT

public:
    TvxrControlView(TControl* control, TvxrDesignSurface* surface, QWidget* parent);
    ~TvxrControlView() override;

    // The control shown; nullptr once it was destroyed.
    TControl* Control() const { return FControl; }

    // IControlObserver
    void ControlBoundsChanged(TControl* control) override;
    void ControlInvalidated(TControl* control) override;
    void ControlChildAdded(TControl* control, TControl* child) override;
    void ControlChildRemoved(TControl* control, TControl* child) override;
    void ControlChildOrderChanged(TControl* control) override;
    void ControlDestroyed(TControl* control) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TControl* FControl;
    TvxrDesignSurface* FSurface;

    void AddChildView(TControl* child);
    void StackChildViews();
    void FollowBounds();
    void FollowNestedHeight();
    void Align(const TControl* moved);
};
