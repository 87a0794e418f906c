/*
 * Ties resize handles into the designer's drag flow. Pressing a handle hides the hover hint and
 * puts the form designer into its resizing state. The release puts it back to idle, lets the base
 * class apply the new bounds, then reports the resize and the modification. Drag points are
 * snapped to the grid in the parent widget's coordinates, and bounds reach the target only when it
 * is a control.
 */
#include "designer/formdesign/DesignerHandles.h"

#include "designer/formdesign/Designer.h"
#include "designer/formdesign/FormDesigner.h"
#include "platform/core/Exceptions.h"

TvxDesignerHandles::TvxDesignerHandles(TvxDesigner* designer, TComponent* target, QWidget* widget)
    : TvxGrabHandles(widget), FDesigner(designer), FTarget(target)
{
}

TWinControl* TvxDesignerHandles::TargetWinControl() const
{
    // The cast yields null for a target that is not a windowed control, and that case ends in the
    // exception rather than a null result.
    auto* win = ObjectCast<TWinControl>(FTarget);
    if (!win)
        throw EInvalidOperation(QStringLiteral("Can't typecast TControl to TWinControl."));
    return win;
}

void TvxDesignerHandles::HandleMouseDown(TvxGrabHandle* handle)
{
    if (TvxFormDesigner* hook = FDesigner->FormDesigner()) {
        hook->HideHint();
        hook->SetDragState(dsResizing);
    }
    TvxGrabHandles::HandleMouseDown(handle);
}

void TvxDesignerHandles::HandleMouseMove(TvxGrabHandle* handle, QPoint globalPos)
{
    TvxGrabHandles::HandleMouseMove(handle, globalPos);
}

void TvxDesignerHandles::HandleMouseUp(TvxGrabHandle* handle, QPoint globalPos)
{
    TvxFormDesigner* hook = FDesigner->FormDesigner();
    // The drag state goes back to idle before the base release runs. The resize and modification
    // are reported after it, so listeners see the final bounds.
    if (hook)
        hook->SetDragState(dsIdle);
    TComponent* target = FTarget;
    TvxGrabHandles::HandleMouseUp(handle, globalPos);
    FDesigner->DoResize(target);
    if (hook)
        hook->Modified();
}

QPoint TvxDesignerHandles::AdjustDragPoint(QPoint globalPos) const
{
    const QPoint p = TvxGrabHandles::AdjustDragPoint(globalPos);
    // Points snap in the parent's client coordinates, as moves do.
    QWidget* parent = Control() ? Control()->parentWidget() : nullptr;
    if (!FDesigner->SnapToGrid() || !parent)
        return p;
    // The global point is mapped into the parent, snapped, and mapped back. With an 8x8 grid,
    // parent point (21,13) becomes (16,8). Division truncates toward zero, so (-5,3) becomes
    // (0,0).
    return parent->mapToGlobal(FDesigner->SnapToGridPoint(parent->mapFromGlobal(p)));
}

void TvxDesignerHandles::ApplyBounds(const QRect& bounds)
{
    // A representer keeps its size; a control takes the new bounds (its peer
    // follows).
    if (auto* control = ObjectCast<TControl>(FTarget))
        control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    // Handles are repositioned in both cases, so a representer target's handles go back around its
    // unchanged frame.
    UpdatePositions();
}
