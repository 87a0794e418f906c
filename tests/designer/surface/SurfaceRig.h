#pragma once
// A design surface in a window of its own, offscreen: the report designer,
// its host form with an A4 page, the surface on a scroll area, and the
// window's answer to a created control (select it, back to select mode).

#include "designer/surface/ControlView.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "tests/support/ScriptedWindows.h"

#include <QScrollArea>
#include <QWidget>

#include <memory>

class TvxrPage;
class TvxrBand;
class TvxrLabel;

class SurfaceRig
{
public:
    SurfaceRig();
    ~SurfaceRig();

    TvxrReportDesigner& Designer() { return *FDesigner; }
    TvxrDesignSurface& Surface() { return *FSurface; }
    QWidget& Window() { return FWindow; }
    QScrollArea& Scroll() { return *FScroll; }
    TvxrPage* Page() const { return FPage; }
    lm::test::TScriptedMessages& Messages() { return FMessages; }

    // The view of a control (fails the test when there is none).
    TvxrControlView* View(const TControl* control) const;
    // Clicks the palette class onto a container at a point of its view.
    TControl* Create(const QString& className, TControl* container, QPoint pos);
    TvxrBand* AddBand(int y = 10);
    TvxrLabel* AddLabel(TControl* band, QPoint pos);
    // A left-button drag on a widget, with the button held while moving.
    static void Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    lm::test::TScriptedMessages FMessages;
    QWidget FWindow;
    QScrollArea* FScroll;
    TvxrDesignSurface* FSurface;
    std::unique_ptr<TvxrReportDesigner> FDesigner;
    TvxrPage* FPage = nullptr;
};
