#include "engine/design/DesignMouse.h"

#include "engine/design/Designer.h"
#include "engine/objects/Frame.h"
#include "engine/objects/Printable.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"

namespace {

// The platform's "shift state is exactly the left button": only the left
// button held, no modifier keys and no double click.
bool IsPlainLeftPress(const TDesignMouseEvent& event)
{
    return event.Button == Qt::LeftButton && event.Buttons == Qt::LeftButton && event.Modifiers == Qt::NoModifier &&
           !event.DoubleClick;
}

void SelectAndMaybeDrag(TvxrDesigner& designer, TControl& control, const TDesignMouseEvent& event)
{
    // A plain press on an object that is selected already keeps the
    // selection, so a group moves together.
    const bool keepGroup = IsPlainLeftPress(event) && designer.IsSelected(&control);
    if (!keepGroup) {
        if (!(event.Modifiers & Qt::ShiftModifier))
            designer.ClearSelection();
        designer.ToggleSelection(&control);
    }
    if (IsPlainLeftPress(event))
        designer.BeginMove(&control, event.SurfacePos);
}

} // namespace

bool AcceptsChildControls(const TControl& control)
{
    return ObjectCast<TvxrPage>(&control) || ObjectCast<TvxrCustomBand>(&control) || ObjectCast<TvxrFrame>(&control);
}

bool InBandCollapseButton(const TControl& band, const QPoint& pos)
{
    return pos.x() >= band.Width() - 20 && pos.x() <= band.Width() - 5 && pos.y() >= 6 && pos.y() <= 21;
}

void DesignMouseDown(TControl& control, const TDesignMouseEvent& event)
{
    TvxrDesigner* designer = ReportDesigner();
    if (!designer)
        return;
    if (auto* page = ObjectCast<TvxrPage>(&control)) {
        if (!designer->GetCreateClass().isEmpty()) {
            designer->CreateControl(page, event.Pos.x(), event.Pos.y());
            return;
        }
        designer->ClearSelection();
        designer->ToggleSelection(page);
        return;
    }
    if (auto* band = ObjectCast<TvxrCustomBand>(&control)) {
        if (!designer->GetCreateClass().isEmpty()) {
            designer->CreateControl(band, event.Pos.x(), event.Pos.y());
            return;
        }
        if (InBandCollapseButton(*band, event.Pos)) {
            band->SetCollapsed(!band->Collapsed());
            return;
        }
        SelectAndMaybeDrag(*designer, *band, event);
        return;
    }
    if (auto* printable = ObjectCast<TvxrPrintable>(&control)) {
        if (AcceptsChildControls(*printable) && !designer->GetCreateClass().isEmpty()) {
            designer->CreateControl(printable, event.Pos.x(), event.Pos.y());
            return;
        }
        SelectAndMaybeDrag(*designer, *printable, event);
    }
}

void DesignMouseMove(TControl& control, const TDesignMouseEvent& event)
{
    TvxrDesigner* designer = ReportDesigner();
    if (!designer || ObjectCast<TvxrPage>(&control))
        return;
    if (designer->GetDragState() == kDragMoving)
        designer->MoveDrag(event.SurfacePos);
}

void DesignMouseUp(TControl& control, const TDesignMouseEvent& event)
{
    TvxrDesigner* designer = ReportDesigner();
    if (designer && designer->GetDragState() == kDragMoving)
        designer->EndMove(event.SurfacePos);
}

void DesignContextMenu(TControl& control, const QPoint& surfacePos)
{
    TvxrDesigner* designer = ReportDesigner();
    if (designer && ObjectCast<TvxrPrintable>(&control))
        designer->Popup(&control, surfacePos);
}

void DesignControlMoved(TControl& control)
{
    if (TvxrDesigner* designer = ReportDesigner())
        designer->UpdateHandles();
}
