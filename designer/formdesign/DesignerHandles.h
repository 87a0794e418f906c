#pragma once
// TvxDesignerHandles: the eight resize handles around one selected object of
// the form design surface. Resize points snap to the designer's grid in the
// parent's client coordinates; the end of a resize gives the component its
// new bounds and reports the resize.

#include "designer/surface/GrabHandles.h"

class TComponent;
class TControl;
class TWinControl;
class TvxDesigner;

class TvxDesignerHandles : public TvxGrabHandles
{
public:
    // target: the component the handles stand for; widget: what shows it
    // (its peer, or its representer).
    TvxDesignerHandles(TvxDesigner* designer, TComponent* target, QWidget* widget);

    TvxDesigner* Designer() const { return FDesigner; }
    TComponent* TargetComponent() const { return FTarget; }
    // Raises "Can't typecast TControl to TWinControl." for other targets.
    TWinControl* TargetWinControl() const;

    void HandleMouseDown(TvxGrabHandle* handle) override;
    void HandleMouseMove(TvxGrabHandle* handle, QPoint globalPos) override;
    void HandleMouseUp(TvxGrabHandle* handle, QPoint globalPos) override;

protected:
    QPoint AdjustDragPoint(QPoint globalPos) const override;
    void ApplyBounds(const QRect& bounds) override;

private:
    TvxDesigner* FDesigner;
    TComponent* FTarget;
};
