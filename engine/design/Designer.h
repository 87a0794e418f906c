#pragma once
// TvxrDesigner: what the report objects know of the designer. Page, bands
// and printable objects sit on the design surface as controls and hand their
// mouse input to the one process-wide ReportDesigner (see DesignMouse.h);
// the report designer component implements it. In the viewer and in batch
// runs ReportDesigner is nullptr and the objects ignore the mouse.
//
// Positions of a drag are surface points taken from the mouse events (the
// global positions of the events), never read from the cursor: the designer
// works the same with a real mouse and with synthetic events.

#include "platform/classes/Component.h"

#include <QPoint>
#include <QString>

class TControl;
class TWinControl;

// Drag states answered by GetDragState.
inline constexpr int kDragIdle = 0;
inline constexpr int kDragMoving = 2;

class TvxrDesigner : public TComponent
{
    LM_CLASS(TvxrDesigner)
public:
    explicit TvxrDesigner(TComponent* owner);
    ~TvxrDesigner() override;

    // A new object of the class chosen on the palette on parent at (x, y),
    // pixels in the parent.
    virtual void CreateControl(TWinControl* parent, int x, int y) = 0;
    // Adds the control to the selection, or removes it when it was selected.
    virtual void ToggleSelection(TControl* control) = 0;
    virtual void ClearSelection() = 0;
    // True when the control is selected now.
    virtual bool IsSelected(const TControl* control) const = 0;
    // Dragging of the selection starts at a surface point; the drag state
    // becomes kDragMoving.
    virtual void BeginMove(TControl* control, const QPoint& surfacePos) = 0;
    // The mouse moved while dragging: move feedback.
    virtual void MoveDrag(const QPoint& surfacePos) = 0;
    // The button was released while dragging: the selection moves and the
    // drag state returns to kDragIdle.
    virtual void EndMove(const QPoint& surfacePos) = 0;
    // A control moved or changed size: the selection handles follow.
    virtual void UpdateHandles() = 0;
    // The context menu for a control, at a surface point.
    virtual void Popup(TControl* control, const QPoint& surfacePos) = 0;
    virtual int GetDragState() const = 0;
    // The class chosen on the palette; empty in select mode.
    virtual QString GetCreateClass() const = 0;
};

// The process-wide designer the report objects call; nullptr by default.
TvxrDesigner* ReportDesigner();
void SetReportDesigner(TvxrDesigner* designer);
