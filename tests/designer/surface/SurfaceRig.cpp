/*
 * Hosts a bare design surface, without the main window, inside a scroll area of a 900 by 700
 * window. It has its own report designer, a host form and one page named vxrPage1. Create selects
 * a class, clicks the container's view and returns the host form's newest component. The
 * designer's creation callback selects the new control and clears the class, so each click creates
 * at most one object. The destructor unregisters the designer and detaches the page from the
 * surface before releasing the designer.
 */
#include "tests/designer/surface/SurfaceRig.h"

#include "engine/design/Designer.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"
#include "engine/pages/PageSettings.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

SurfaceRig::SurfaceRig()
{
    // The report classes are registered before any class name is passed to SetCreateClass.
    InitReportClasses();
    FWindow.resize(900, 700);
    auto* layout = new QVBoxLayout(&FWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    FScroll = new QScrollArea(&FWindow);
    layout->addWidget(FScroll);
    FSurface = new TvxrDesignSurface;
    // The scroll area takes the surface as its widget, and the window's layout fills the whole
    // window with the scroll area.
    FScroll->setWidget(FSurface);
    FDesigner = std::make_unique<TvxrReportDesigner>(nullptr);
    FDesigner->SetSurface(FSurface);
    FDesigner->NewHostForm();
    FPage = new TvxrPage(FDesigner->HostForm());
    FPage->SetName(QStringLiteral("vxrPage1"));
    FPage->SetParent(FDesigner->HostForm());
    FSurface->SetPage(FPage);
    // Selecting the new control gives it grab handles, and clearing the class makes later clicks
    // select instead of create.
    FDesigner->OnControlCreated = [this](TControl* control) {
        FDesigner->SelectOnly(control);
        FDesigner->SetCreateClass(QString());
    };
    SetReportDesigner(FDesigner.get());
    FWindow.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&FWindow));
}

SurfaceRig::~SurfaceRig()
{
    // LM_SMOKE_SHOTS=<folder> keeps a picture of each test's window.
    const QString shots = qEnvironmentVariable("LM_SMOKE_SHOTS");
    if (!shots.isEmpty())
        FWindow.grab().save(shots + QLatin1Char('/') +
                            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                            QStringLiteral(".png"));
    // The global designer pointer is cleared before the designer itself is freed.
    SetReportDesigner(nullptr);
    FSurface->SetPage(nullptr);
    FDesigner.reset();
}

TvxrControlView* SurfaceRig::View(const TControl* control) const
{
    TvxrControlView* view = FSurface->ViewOf(control);
    EXPECT_TRUE(view) << "no view";
    return view;
}

TControl* SurfaceRig::Create(const QString& className, TControl* container, QPoint pos)
{
    FDesigner->SetCreateClass(className);
    // The count taken before the click shows whether the click created exactly one component.
    const int before = FDesigner->HostForm()->ComponentCount();
    QTest::mouseClick(View(container), Qt::LeftButton, Qt::NoModifier, pos);
    EXPECT_EQ(FDesigner->HostForm()->ComponentCount(), before + 1);
    TvxrPageForm* form = FDesigner->HostForm();
    return ObjectCast<TControl>(form->Components(form->ComponentCount() - 1));
}

TvxrBand* SurfaceRig::AddBand(int y)
{
    return ObjectCast<TvxrBand>(Create(QStringLiteral("TvxrBand"), FPage, QPoint(100, y + 40)));
}

TvxrLabel* SurfaceRig::AddLabel(TControl* band, QPoint pos)
{
    return ObjectCast<TvxrLabel>(Create(QStringLiteral("TvxrLabel"), band, pos));
}

void SurfaceRig::Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
    // The step is half the distance, using integer division. For example, (3, 3) to (28, 16) gives
    // a step of (12, 6), so there is one move at (15, 9) before the move to the end point.
    const QPoint step = (to - from) / 2;
    QTest::mouseMove(widget, from + step);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
}
