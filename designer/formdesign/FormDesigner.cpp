/*
 * Turns the widgets of the designed form into a design surface through an event filter. Attach
 * installs the filter on the bridge host and every widget below it, and on children added later.
 * It also switches on mouse tracking and remembers the earlier setting, which Detach restores. A
 * left press starts one of three drags, tracked in FDragState until release: creating a control of
 * the designer's create class, a rubber band on the design control, or moving the selection. The
 * selection is a list of entries, each holding a component and possibly its resize handles. It
 * changes only through SelectObject, Deselect and ClearSelection, each of which recomputes the
 * handle state. Non-visual components appear as representer widgets, and keys, the popup menu and
 * the order dialogs act on the selection and report Modified.
 */
#include "designer/formdesign/FormDesigner.h"

#include "designer/formdesign/ComponentRepresenter.h"
#include "designer/formdesign/Designer.h"
#include "designer/surface/DragOverlay.h"
#include "engine/base/ExceptionBoundary.h"
#include "engine/base/MessageBox.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "ui/inputform/FormBridge.h"
#include "ui/propeditors/FreeNotifier.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lm_formdesign {

// Marks the designer's own widgets (overlays, band, grid) so the filter
// leaves them alone.
const char* const kOwnWidget = "lmDesignerOwn";
// Holds each watched widget's mouse-tracking flag from before Attach turned tracking on, so Detach
// can restore it.
const char* const kTrackedBefore = "lmDesignerTrackedBefore";

// The dotted rubber band over the design control.
class TRubberBand : public QWidget
{
public:
    // The band covers the whole parent, lets mouse events through and is raised above the controls
    // so it draws over them. Its geometry is set only here.
    explicit TRubberBand(QWidget* parent) : QWidget(parent)
    {
        setProperty(kOwnWidget, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        show();
        raise();
    }
    void SetBand(const QRect& rect)
    {
        FRect = rect;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the outline inside the rectangle: a 10-pixel-wide band is
        // outlined over 10 pixel columns, not 11.
        p.drawRect(FRect.adjusted(0, 0, -1, -1));
    }

private:
    QRect FRect;
};

// Grid dots under the controls of the designed form.
class TGridDots : public QWidget
{
public:
    // The dots widget lets mouse events through and is lowered beneath its siblings, so the dots
    // show behind the designed controls.
    TGridDots(TvxDesigner* designer, QWidget* parent) : QWidget(parent), FDesigner(designer)
    {
        setProperty(kOwnWidget, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        lower();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!FDesigner->DisplayGrid())
            return;
        // The host may have been resized since the dots widget was created, so the widget takes
        // the parent's rect again at paint time.
        if (geometry() != parentWidget()->rect())
            setGeometry(parentWidget()->rect());
        QPainter p(this);
        p.setPen(ColorToQColor(FDesigner->GridColor()));
        // Dots fall on every multiple of the grid steps from the top-left corner. For example, an
        // 8x8 grid in a 20x20 host draws at x and y in {0, 8, 16}, which gives 9 dots.
        for (int y = 0; y < height(); y += FDesigner->GridY())
            for (int x = 0; x < width(); x += FDesigner->GridX())
                p.drawPoint(x, y);
    }

private:
    TvxDesigner* FDesigner;
};

// The rectangle from a to b, b's row and column excluded (empty when they
// share a row or column).
QRect SpanRect(QPoint a, QPoint b)
{
    // Point order does not matter. For a=(10,10) and b=(30,25) the result is x 10, y 10, size
    // 20x15. Its right edge is column 29, so b's column 30 is outside it.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

void FreeWithChildren(TControl* control)
{
    // Children are freed depth-first, last control first. The loop ends only because each delete
    // takes the child out of win's control list.
    if (auto* win = ObjectCast<TWinControl>(control))
        while (win->ControlCount() > 0)
            FreeWithChildren(win->Controls(win->ControlCount() - 1));
    delete control;
}

}   // namespace lm_formdesign

using namespace lm_formdesign;

TControl* AsControl(TComponent* component)
{
    return ObjectCast<TControl>(component);
}

TvxFormDesigner::TvxFormDesigner(TvxDesigner* designer, TForm* root) : QObject(designer), FDesigner(designer), FRoot(root)
{
    // The first hover hint waits 700 ms. The timer slot runs guarded, so a failure in it ends in
    // the error box.
    FHintTimer.setInterval(700);
    connect(&FHintTimer, &QTimer::timeout, this, GuardedSlot([this] { HintTimerFired(); }));
    // When the component under the hint is freed, the pointers to it and its widget are dropped
    // and the hint stops. HintTimerFired therefore never reads a freed component.
    FHintWatch = std::make_unique<TFreeNotifier>([this](TComponent* freed) {
        if (freed != FHintComponent)
            return;
        FHintComponent = nullptr;
        FHintControl = nullptr;
        FHintTimer.stop();
        HideHint();
    });
}

void TvxFormDesigner::SetHintComponent(TComponent* component)
{
    // Only one component is watched at a time: the old one is unwatched before the new one is
    // watched, and setting the same one again does nothing.
    if (FHintComponent == component)
        return;
    if (FHintComponent)
        FHintWatch->Unwatch(FHintComponent);
    FHintComponent = component;
    if (component)
        FHintWatch->Watch(component);
}

TvxFormDesigner::~TvxFormDesigner()
{
    // The selection entries, with the handles they own, go first, before the representers and
    // overlay widgets are deleted.
    FSelection.clear();
    // The list is copied and emptied before the deletions, so any lookup that runs while a
    // representer is deleted finds none listed.
    const std::vector<TvxComponentRepresenter*> reps = FRepresenters;
    FRepresenters.clear();
    for (TvxComponentRepresenter* r : reps)
        delete r;
    delete FOverlay;
    delete FBand;
    delete FGrid;
    // Filters are removed and tracking flags restored, then the freed-component watch on the hint
    // component is released.
    Detach();
    SetHintComponent(nullptr);
}

TForm* TvxFormDesigner::GetRoot() const
{
    // A null root shows an error box and then aborts the current operation with EAbort.
    if (!FRoot) {
        ShowMessageBox(QStringLiteral("Root is nil"), QStringLiteral("Error"), mbsOk, miError);
        throw EAbort();
    }
    return FRoot;
}

// ---- the filter ----

void TvxFormDesigner::Attach(QWidget* widget)
{
    // Null widgets and the designer's own widgets are never filtered.
    if (!widget || widget->property(kOwnWidget).toBool())
        return;
    widget->installEventFilter(this);
    // Widgets are held through QPointer, so Detach skips any that were destroyed while watched.
    FWatched.emplace_back(widget);
    // Hover hints arm on a plain move, which only a tracking widget reports.
    widget->setProperty(kTrackedBefore, widget->hasMouseTracking());
    widget->setMouseTracking(true);
    // Only the bridge host gets click focus, which keys reach the filter through, and the grid.
    // The grid is marked as the designer's own, so the recursion below and the ChildAdded event it
    // raises both skip it.
    if (FDesigner->Bridge() && widget == FDesigner->Bridge()->Host()) {
        widget->setFocusPolicy(Qt::ClickFocus);
        FGrid = new TGridDots(FDesigner, widget);
    }
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            Attach(static_cast<QWidget*>(child));
}

void TvxFormDesigner::Detach()
{
    for (const QPointer<QWidget>& w : FWatched)
        if (w) {
            w->removeEventFilter(this);
            w->setMouseTracking(w->property(kTrackedBefore).toBool());
        }
    FWatched.clear();
}

TComponent* TvxFormDesigner::SenderOf(QObject* watched, QMouseEvent* event, QPoint& pos) const
{
    if (auto* rep = qobject_cast<TvxComponentRepresenter*>(watched)) {
        // On a representer, pos is the press point in the representer's own coordinates.
        pos = event->position().toPoint();
        return rep->Component();
    }
    TFormBridge* bridge = FDesigner->Bridge();
    // Without a bridge or host the root is the sender, and pos is left as the caller set it.
    if (!bridge || !bridge->Host())
        return FRoot;
    pos = bridge->Host()->mapFromGlobal(event->globalPosition().toPoint());
    TControl* c = bridge->ControlAt(pos);
    // The host-relative point picks the control under the pointer. Empty space counts as the
    // design control.
    return c ? c : static_cast<TComponent*>(FDesigner->DesignControl());
}

bool TvxFormDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // The designer's own overlays, band and grid pass their events through untouched.
    if (watched->property(kOwnWidget).toBool())
        return false;
    // The designer's handling of the form's events ends in the error box
    // when it fails; the event is then taken, as a designed control must
    // not act on it.
    bool taken = true;
    Guarded([&] { taken = FilterFormEvent(watched, event); });
    return taken;
}

bool TvxFormDesigner::FilterFormEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // Widgets added later, such as the peers of newly created controls, are attached so they
        // are filtered too. The event still reaches the parent.
        if (child->isWidgetType())
            Attach(static_cast<QWidget*>(child));
        return false;
    }
    case QEvent::Move:
    case QEvent::Resize:
        // Any move or resize of a watched widget re-places the selection handles, and the event
        // continues to the widget.
        UpdateHandlePositions();
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc walks up to the form; once there it is the window's again,
        // so the window still closes with Esc.
        if (key->key() == Qt::Key_Escape && !EscapeSelectsParent())
            return false;
        KeyDown(key->key(), key->modifiers());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Double clicks are swallowed so that no designed control reacts to them.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPoint pos;
        TComponent* sender = SenderOf(watched, mouse, pos);
        // Every mouse press, move and release is consumed. Only a left press starts a drag, a
        // right press opens the menu, and only a left release ends a drag.
        if (event->type() == QEvent::MouseButtonPress) {
            if (mouse->button() == Qt::LeftButton)
                MouseDown(sender, mouse);
            else if (mouse->button() == Qt::RightButton)
                RightButtonDown(sender, mouse);
        } else if (event->type() == QEvent::MouseMove) {
            MouseMove(sender, mouse);
        } else if (mouse->button() == Qt::LeftButton) {
            MouseUp(mouse);
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- points ----

QPoint TvxFormDesigner::Clamp(QWidget* widget, QPoint globalPos) const
{
    const QRect visible = VisibleGlobalRect(widget);
    // An empty visible area leaves the point as it is. Otherwise the pointer is held inside the
    // widget's visible part, so drags stop at its edge.
    if (visible.isEmpty())
        return globalPos;
    return {std::clamp(globalPos.x(), visible.left(), visible.right()),
            std::clamp(globalPos.y(), visible.top(), visible.bottom())};
}

QPoint TvxFormDesigner::MapPoint(QWidget* widget, QPoint globalPos, bool snap) const
{
    if (!widget)
        return globalPos;
    QPoint p = widget->mapFromGlobal(Clamp(widget, globalPos));
    // With snapping on and an 8x8 grid, widget point (21,13) becomes (16,8). With snapping off, or
    // when snap is false as for the rubber band, the point stays exact.
    if (snap && FDesigner->SnapToGrid())
        p = FDesigner->SnapToGridPoint(p);
    return p;
}

QWidget* TvxFormDesigner::WidgetOf(TComponent* component) const
{
    TFormBridge* bridge = FDesigner->Bridge();
    // The root maps to the host, controls map to their peer widgets and other components to their
    // representers. Without a bridge, the first two give null.
    if (component == FRoot)
        return bridge ? bridge->Host() : nullptr;
    if (TControl* c = AsControl(component))
        return bridge ? bridge->PeerWidget(c) : nullptr;
    return RepresenterOf(component);
}

TWinControl* TvxFormDesigner::ParentOf(TComponent* component) const
{
    // Non-visual components are treated as children of the design control.
    if (TControl* c = AsControl(component))
        return c->Parent();
    return FDesigner->DesignControl();
}

// ---- mouse ----

void TvxFormDesigner::MouseDown(TComponent* sender, QMouseEvent* event)
{
    FHintTimer.stop();
    HideHint();
    FDesigner->DoDesignerClick();
    // The host takes keyboard focus, so later key presses reach the filter as KeyPress events.
    if (TFormBridge* bridge = FDesigner->Bridge(); bridge && bridge->Host())
        bridge->Host()->setFocus(Qt::MouseFocusReason);
    const QPoint global = event->globalPosition().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    if (!FDesigner->CreateClass().isEmpty()) {
        TControl* control = AsControl(sender);
        auto* win = ObjectCast<TWinControl>(control);
        // The new control goes into the sender when the sender is a windowed control that
        // AcceptsControls allows. Otherwise it goes into the sender's parent, and otherwise into
        // the design control. For example, a press on a panel creates inside the panel, while a
        // press on an edit creates in the edit's parent.
        FCreateParent = win && FDesigner->AcceptsControls && FDesigner->AcceptsControls(*win) ? win : ParentOf(sender);
        if (!FCreateParent)
            FCreateParent = FDesigner->DesignControl();
        FDragWidget = WidgetOf(FCreateParent);
        // The snapped press point, in the container widget's coordinates, becomes both corners.
        // The release turns the span into the new control's rect.
        FStart = FCurrent = MapPoint(FDragWidget, global, true);
        FDragState = dsCreating;
        if (FDragWidget) {
            FOverlay = new TvxDragOverlay(FDragWidget);
            FOverlay->setProperty(kOwnWidget, true);
        }
        ShowDragRects();
        return;
    }
    // A press on empty design-control space makes it the only selection and starts a rubber band
    // at the unsnapped point.
    if (sender == FDesigner->DesignControl()) {
        ClearSelection();
        SelectObject(sender);
        FDragWidget = WidgetOf(sender);
        FStart = FCurrent = MapPoint(FDragWidget, global, false);
        FDragState = dsRubberBand;
        if (FDragWidget)
            FBand = new TRubberBand(FDragWidget);
        return;
    }
    const int index = IndexOf(sender);
    bool startMove = false;
    // A press on an unselected component replaces the selection, or adds to it with Shift. A move
    // then starts only if exactly one component ends up selected. Shift on a selected component
    // deselects it. A plain press on a selected component moves the whole selection.
    if (index < 0) {
        if (!shift)
            ClearSelection();
        SelectObject(sender);
        startMove = Count() == 1;
    } else if (shift) {
        Deselect(sender);
    } else {
        startMove = true;
    }
    if (!startMove)
        return;
    // The move is measured in the sender's parent widget, the space control bounds are expressed
    // in, so the delta applies to bounds directly.
    FDragWidget = WidgetOf(ParentOf(sender));
    FStart = FCurrent = MapPoint(FDragWidget, global, true);
    FDragState = dsMoving;
    for (auto& entry : FSelection)
        if (entry->Handles)
            entry->Handles->SetState(ghsHidden);
    if (FDragWidget) {
        FOverlay = new TvxDragOverlay(FDragWidget);
        FOverlay->setProperty(kOwnWidget, true);
    }
    ShowDragRects();
    if (FDesigner->ShowHints())
        ShowHint(QStringLiteral("%1, %2").arg(FCurrent.x()).arg(FCurrent.y()), global);
}

void TvxFormDesigner::ShowDragRects()
{
    if (!FOverlay)
        return;
    QVector<QRect> rects;
    if (FDragState == dsCreating) {
        // While creating, the outline is the span from the press point to the pointer.
        rects.append(SpanRect(FStart, FCurrent));
    } else if (FDragState == dsMoving) {
        const QPoint delta = FCurrent - FStart;
        for (auto& entry : FSelection) {
            QWidget* w = WidgetOf(entry->Component);
            // While moving, each selected widget directly inside the drag widget is outlined at
            // its geometry shifted by the delta. Selected items in other parents are not outlined.
            if (w && w->parentWidget() == FDragWidget)
                rects.append(w->geometry().translated(delta));
        }
    }
    FOverlay->SetRects(rects);
}

void TvxFormDesigner::MouseMove(TComponent* sender, QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    switch (FDragState) {
    case dsRubberBand:
        // The rubber band follows the exact pointer and is never snapped.
        FCurrent = MapPoint(FDragWidget, global, false);
        if (FBand)
            static_cast<TRubberBand*>(FBand.data())->SetBand(SpanRect(FStart, FCurrent));
        return;
    case dsCreating:
    case dsMoving: {
        const QPoint p = MapPoint(FDragWidget, global, true);
        // A pointer move that snaps to the same point redraws nothing. With an 8-pixel grid,
        // motion within one cell changes nothing.
        if (p == FCurrent)
            return;
        FCurrent = p;
        ShowDragRects();
        if (FDesigner->ShowHints()) {
            if (FDragState == dsCreating)
                ShowHint(QStringLiteral("%1 x %2").arg(std::abs(FCurrent.x() - FStart.x())).arg(std::abs(FCurrent.y() - FStart.y())), global);
            else
                ShowHint(QStringLiteral("%1, %2").arg(FCurrent.x()).arg(FCurrent.y()), global);
        }
        return;
    }
    default: {
        // When idle, the pointer position is kept for the hint. The hint timer restarts only when
        // the pointer enters a different widget, so motion within one widget leaves a pending hint
        // running.
        QObject* under = AsControl(sender) ? static_cast<QObject*>(WidgetOf(sender)) : static_cast<QObject*>(RepresenterOf(sender));
        FHintPos = global;
        if (under != FHintControl) {
            FHintTimer.stop();
            FHintTimer.setInterval(700);
            HideHint();
            FHintControl = under;
            SetHintComponent(sender);
            if (FDesigner->ShowHints())
                FHintTimer.start();
        }
        return;
    }
    }
}

void TvxFormDesigner::MouseUp(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    switch (FDragState) {
    case dsRubberBand: {
        // Only direct children of the design control are tested against the band, and any overlap
        // with their bounds counts.
        delete FBand;
        FDragState = dsIdle;
        const QRect band = SpanRect(FStart, FCurrent);
        TWinControl* dc = FDesigner->DesignControl();
        std::vector<TControl*> touched;
        for (int i = 0; i < dc->ControlCount(); ++i)
            if (dc->Controls(i)->BoundsRect().intersects(band))
                touched.push_back(dc->Controls(i));
        // The controls the band touched are the selection, as after
        // Shift+clicks: keys and the property list act on them, not on the
        // form (which stays selected only when the band caught nothing).
        if (!touched.empty()) {
            Deselect(dc);
            for (TControl* control : touched)
                SelectObject(control);
        }
        return;
    }
    case dsCreating: {
        delete FOverlay;
        FDragState = dsIdle;
        const QRect rect = SpanRect(FStart, FCurrent);
        const QString className = FDesigner->CreateClass();
        // FCreating stays true during construction and DoCreate. It is reset before rethrowing
        // when either throws, so a failed creation never leaves it set.
        FCreating = true;
        TComponent* created = nullptr;
        try {
            created = CreateComponent(className, FCreateParent, rect);
            FDesigner->DoCreate(created);
        } catch (...) {
            FCreating = false;
            throw;
        }
        FCreating = false;
        Modified();
        // The new component becomes the only selection.
        ClearSelection();
        SelectObject(created);
        if (FDesigner->Active())
            FDesigner->SetCreateClass(QString());
        return;
    }
    case dsMoving:
        EndMove(global);
        return;
    default:
        return;
    }
}

void TvxFormDesigner::EndMove(QPoint globalPos)
{
    HideHint();
    FDragState = dsIdle;
    const QPoint p = MapPoint(FDragWidget, globalPos, true);
    // Start and end are both snapped, so with snapping on the delta is a multiple of the grid. For
    // example, start (16,8) and end (40,24) give (24,16).
    const QPoint delta = p - FStart;
    delete FOverlay;
    for (size_t i = 0; i < FSelection.size(); ++i) {
        TComponent* component = FSelection[i]->Component;
        if (TControl* c = AsControl(component)) {
            // A zero delta leaves bounds untouched, but each component still gets DoMove and its
            // handles are shown again. Modified is reported only after a real move.
            if (!delta.isNull())
                ApplyBounds(c, c->BoundsRect().translated(delta));
        } else if (TvxComponentRepresenter* rep = RepresenterOf(component)) {
            rep->move(rep->pos() + delta);
        }
        if (FSelection[i]->Handles) {
            FSelection[i]->Handles->UpdatePositions();
            // The design control keeps its handles hidden. Every other component gets back the
            // state UpdateHandleState last computed.
            FSelection[i]->Handles->SetState(component == FDesigner->DesignControl() ? int(ghsHidden) : FHandleState);
        }
        FDesigner->DoMove(component);
    }
    if (!delta.isNull())
        Modified();
}

void TvxFormDesigner::RightButtonDown(TComponent* sender, QMouseEvent* event)
{
    FHintTimer.stop();
    HideHint();
    // Without Shift, a right click makes the sender the only selection. With Shift it is added,
    // and the menu opens at the pointer.
    if (!(event->modifiers() & Qt::ShiftModifier))
        ClearSelection();
    SelectObject(sender);
    PopupMenu()->popup(event->globalPosition().toPoint());
}

// ---- hints ----

void TvxFormDesigner::ShowHint(const QString& text, QPoint globalPos)
{
    if (!FHint) {
        // The hint is a separate tool-tip window, created on first use and reused after that.
        FHint = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
        FHint->setObjectName(QStringLiteral("DesignerHint"));
        FHint->setStyleSheet(QStringLiteral("QLabel { background: #FFFFE1; color: black; border: 1px solid black; padding: 1px 3px; }"));
    }
    FHint->setText(text);
    FHint->setMaximumWidth(1000);
    FHint->adjustSize();
    // The hint sits 16 pixels right of and below the pointer.
    FHint->move(globalPos + QPoint(16, 16));
    FHint->show();
    FHintShown = true;
}

void TvxFormDesigner::HideHint()
{
    if (FHint)
        FHint->hide();
    FHintShown = false;
}

void TvxFormDesigner::HintTimerFired()
{
    // The timer alternates. After 700 ms it shows the name and class of the component under the
    // pointer and rearms for 2000 ms. The next firing hides the hint and resets 700 ms without
    // restarting, so a new hint needs the pointer to enter another widget.
    if (FHintShown) {
        HideHint();
        FHintTimer.stop();
        FHintTimer.setInterval(700);
        return;
    }
    FHintTimer.stop();
    FHintTimer.setInterval(2000);
    // No hint shows during a drag or for the root. The timer still rearms at 2000 ms, so it tries
    // again later.
    if (FDragState == dsIdle && FHintComponent && FHintComponent != FRoot)
        ShowHint(FHintComponent->Name() + QStringLiteral(": ") + FHintComponent->ClassName(), FHintPos);
    if (FDesigner->ShowHints())
        FHintTimer.start();
}

// ---- selection ----

int TvxFormDesigner::IndexOf(const TComponent* component) const
{
    for (size_t i = 0; i < FSelection.size(); ++i)
        if (FSelection[i]->Component == component)
            return int(i);
    return -1;
}

void TvxFormDesigner::SelectObject(TComponent* component)
{
    if (!component)
        return;
    // Selecting the design control replaces the whole selection, and it never has handles.
    if (component == FDesigner->DesignControl()) {
        FSelection.clear();
        FSelection.push_back(std::make_unique<TSelectedObject>(component, nullptr));
    } else if (IndexOf(component) < 0) {
        std::unique_ptr<TvxDesignerHandles> handles;
        // A non-control with a parent component gets no representer and no handles. Other
        // non-controls get a representer on demand, and their handles wrap it.
        const bool ownedByParent = !AsControl(component) && component->GetParentComponent();
        if (!AsControl(component) && !ownedByParent && !RepresenterOf(component))
            CreateRepresenter(component);
        if (QWidget* w = ownedByParent ? nullptr : WidgetOf(component)) {
            handles = std::make_unique<TvxDesignerHandles>(FDesigner, component, w);
            handles->SetShowSizeHint(FDesigner->ShowHints());
            // New handles start hidden; UpdateHandleState shows them.
            handles->SetState(ghsHidden);
            handles->UpdatePositions();
        }
        FSelection.push_back(std::make_unique<TSelectedObject>(component, std::move(handles)));
    }
    // DoSelect fires even when the component was already selected.
    FDesigner->DoSelect(component);
    UpdateHandleState();
}

void TvxFormDesigner::Deselect(TComponent* component)
{
    const int index = IndexOf(component);
    if (index < 0)
        return;
    FDesigner->DoDeselect(component);
    FSelection.erase(FSelection.begin() + index);
    UpdateHandleState();
}

void TvxFormDesigner::ClearSelection()
{
    FSelection.clear();
    UpdateHandleState();
}

void TvxFormDesigner::UpdateHandleState()
{
    // One entry gives normal handles, none gives hidden, and several give corner-only handles.
    const int state = FSelection.size() == 1 ? int(ghsNormal) : FSelection.empty() ? int(ghsHidden) : int(ghsCorners);
    FHandleState = state;
    for (auto& entry : FSelection)
        if (entry->Handles)
            entry->Handles->SetState(entry->Component == FDesigner->DesignControl() ? int(ghsHidden) : state);
}

void TvxFormDesigner::UpdateHandlePositions()
{
    for (auto& entry : FSelection)
        if (entry->Handles && !entry->Handles->Dragging())
            entry->Handles->UpdatePositions();
}

void TvxFormDesigner::RestrictToFirstParent()
{
    if (FSelection.empty())
        return;
    TWinControl* first = ParentOf(FSelection.front()->Component);
    // The first entry's parent decides which entries stay. The walk runs backward because each
    // Deselect erases an entry and shifts the later indices.
    for (int i = Count() - 1; i > 0; --i)
        if (ParentOf(FSelection[size_t(i)]->Component) != first)
            Deselect(FSelection[size_t(i)]->Component);
}

void TvxFormDesigner::DeleteSelected()
{
    RestrictToFirstParent();
    std::vector<TComponent*> doomed;
    for (int i = Count() - 1; i >= 0; --i) {
        TComponent* component = FSelection[size_t(i)]->Component;
        // The root defaults to not freeable, and DoFree's handler may veto or allow each
        // component.
        bool canFree = component != FRoot;
        FDesigner->DoFree(component, canFree);
        if (canFree)
            doomed.push_back(component);
    }
    // The selection is emptied before any deletion, so no entry or handle outlives its component.
    FSelection.clear();
    for (TComponent* component : doomed) {
        FDesigner->SetDesignInfo(component, 0);
        if (TControl* c = AsControl(component)) {
            FreeWithChildren(c);
        } else {
            // A non-control loses its representer widget before the component itself is deleted.
            delete RepresenterOf(component);
            delete component;
        }
    }
    UpdateHandleState();
    Modified();
    FDesigner->DoAfterFree();
}

void TvxFormDesigner::Modified()
{
    FDesigner->DoModified();
}

void TvxFormDesigner::RepaintGrid()
{
    if (FGrid)
        FGrid->update();
}

// ---- creation ----

QString TvxFormDesigner::UniqueName(const QString& baseName) const
{
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1%2").arg(baseName).arg(n);
        // Numbers start at 1: with Edit1 present, "Edit" gives Edit2.
        if (!FRoot->FindComponent(name))
            return name;
    }
}

TComponent* TvxFormDesigner::CreateComponent(const QString& className, TWinControl* parent, const QRect& rect)
{
    const ClassInfo& info = FindClass(className);
    // The class is checked before anything is constructed. A disallowed class throws with nothing
    // created, and an object that is not a component is deleted before the throw.
    if (!FDesigner->ClassAllowed(info))
        throw EComponentError(QStringLiteral("Class %1 cannot be inserted here").arg(className));
    TObject* object = info.Create(FRoot);
    auto* component = dynamic_cast<TComponent*>(object);
    if (!component) {
        delete object;
        throw EComponentError(QStringLiteral("Class %1 is not a component").arg(className));
    }
    const bool wasCreating = FCreating;
    FCreating = true;
    // The base name drops the class name's first character, so "TlmEdit" yields lmEdit1. FCreating
    // is set around SetName and then restored to its earlier value.
    component->SetName(UniqueName(className.mid(1)));
    FCreating = wasCreating;
    if (TControl* control = AsControl(component)) {
        control->SetParent(parent ? parent : FDesigner->DesignControl());
        // Only a span larger than 10x10 sets the size. A click or a thin drag, such as 5x40,
        // places the control at the press point with its current size.
        if (rect.width() > 10 && rect.height() > 10)
            control->SetBounds(rect.x(), rect.y(), rect.width(), rect.height());
        else
            control->SetBounds(rect.x(), rect.y(), control->Width(), control->Height());
        if (FDesigner->Bridge())
            FDesigner->Bridge()->AddControl(control);
    } else {
        // A non-visual component's position is packed into its design info and shown by a
        // representer.
        FDesigner->SetDesignInfo(component, PackDesignInfo(rect.x(), rect.y()));
        CreateRepresenter(component);
    }
    component->SetDesigning(true);
    return component;
}

TvxComponentRepresenter* TvxFormDesigner::RepresenterOf(const TComponent* component) const
{
    for (TvxComponentRepresenter* r : FRepresenters)
        if (r->Component() == component)
            return r;
    return nullptr;
}

TvxComponentRepresenter* TvxFormDesigner::CreateRepresenter(TComponent* component)
{
    // Components with a parent component never get a representer, and an existing representer is
    // returned instead of a second one.
    if (component->GetParentComponent())
        return nullptr;
    if (TvxComponentRepresenter* r = RepresenterOf(component))
        return r;
    TFormBridge* bridge = FDesigner->Bridge();
    auto* r = new TvxComponentRepresenter(FDesigner, component, bridge ? bridge->Host() : nullptr);
    FRepresenters.push_back(r);
    r->show();
    return r;
}

void TvxFormDesigner::RemoveRepresenter(TvxComponentRepresenter* representer)
{
    std::erase(FRepresenters, representer);
    // The representer leaves the list, and the selection entry of its component is dropped. Only
    // the first match is removed.
    for (size_t i = 0; i < FSelection.size(); ++i)
        if (FSelection[i]->Component == representer->Component()) {
            FSelection.erase(FSelection.begin() + long(i));
            break;
        }
}

void TvxFormDesigner::ApplyBounds(TControl* control, const QRect& bounds)
{
    control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
}

// ---- keys ----

void TvxFormDesigner::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shiftDown = shift & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        NextComponent();
        return;
    case Qt::Key_Escape:
        if (EscapeSelectsParent()) {
            // This runs only when EscapeSelectsParent holds, so the first entry is a control with
            // a parent.
            TWinControl* parent = AsControl(FSelection.front()->Component)->Parent();
            ClearSelection();
            SelectObject(parent);
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The selection is first limited to one parent. Ctrl+Shift moves by a grid step, Shift
        // resizes by one pixel and Ctrl moves by one pixel. Plain arrows do nothing here.
        RestrictToFirstParent();
        const int sign = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
        const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
        if (ctrl && shiftDown)
            MoveSelection(horizontal ? sign * FDesigner->GridX() : 0, horizontal ? 0 : sign * FDesigner->GridY());
        else if (shiftDown)
            ResizeSelection(horizontal ? sign : 0, horizontal ? 0 : sign);
        else if (ctrl)
            MoveSelection(horizontal ? sign : 0, horizontal ? 0 : sign);
        return;
    }
    default:
        return;
    }
}

bool TvxFormDesigner::EscapeSelectsParent() const
{
    if (FSelection.empty())
        return false;
    const TControl* c = AsControl(FSelection.front()->Component);
    // Esc climbs only from a control that has a parent. Otherwise the filter passes Esc on to the
    // window.
    return c && c->Parent();
}

void TvxFormDesigner::NextComponent()
{
    // Tab and Shift+Tab (Backtab) both step forward through the root's designing components in
    // ownership order and wrap at the end. Nothing happens when the design control is selected or
    // the first entry is not among them.
    if (FSelection.empty() || FSelection.front()->Component == FDesigner->DesignControl())
        return;
    std::vector<TComponent*> designed;
    for (int i = 0; i < FRoot->ComponentCount(); ++i)
        if (FRoot->Components(i)->HasState(csDesigning))
            designed.push_back(FRoot->Components(i));
    const auto it = std::find(designed.begin(), designed.end(), FSelection.front()->Component);
    if (it == designed.end())
        return;
    TComponent* next = std::next(it) == designed.end() ? designed.front() : *std::next(it);
    ClearSelection();
    SelectObject(next);
}

void TvxFormDesigner::MoveSelection(int dx, int dy)
{
    if (FSelection.empty())
        return;
    for (size_t i = 0; i < FSelection.size(); ++i) {
        TComponent* component = FSelection[i]->Component;
        if (TControl* c = AsControl(component))
            ApplyBounds(c, c->BoundsRect().translated(dx, dy));
        else if (TvxComponentRepresenter* rep = RepresenterOf(component))
            rep->move(rep->pos() + QPoint(dx, dy));
        if (FSelection[i]->Handles)
            FSelection[i]->Handles->UpdatePositions();
        FDesigner->DoMove(component);
    }
    Modified();
}

void TvxFormDesigner::ResizeSelection(int dw, int dh)
{
    if (FSelection.empty())
        return;
    for (size_t i = 0; i < FSelection.size(); ++i) {
        TComponent* component = FSelection[i]->Component;
        if (TControl* c = AsControl(component))
            ApplyBounds(c, QRect(c->Left(), c->Top(), std::max(0, c->Width() + dw), std::max(0, c->Height() + dh)));
        if (FSelection[i]->Handles)
            FSelection[i]->Handles->UpdatePositions();
        FDesigner->DoResize(component);
    }
    Modified();
}

// ---- popup menu and order dialogs ----

QMenu* TvxFormDesigner::PopupMenu()
{
    // The menu is built once, on the first right click, and its actions run guarded.
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>();
        FMenu->setObjectName(QStringLiteral("DesignerPopup"));
        FMenu->addAction(QStringLiteral("Bring to Front"), this, GuardedSlot([this] { BringToFront(); }));
        FMenu->addAction(QStringLiteral("Send to Back"), this, GuardedSlot([this] { SendToBack(); }));
        FMenu->addSeparator();
        FMenu->addAction(QStringLiteral("Tab Order..."), this, GuardedSlot([this] { EditTabOrder(); }));
        FMenu->addAction(QStringLiteral("Creation Order..."), this, GuardedSlot([this] { EditCreationOrder(); }));
    }
    return FMenu.get();
}

void TvxFormDesigner::BringToFront()
{
    for (auto& entry : FSelection)
        if (TControl* c = AsControl(entry->Component); c && c != FRoot) {
            c->BringToFront();
            if (QWidget* w = WidgetOf(c))
                w->raise();
        }
    Modified();
}

void TvxFormDesigner::SendToBack()
{
    for (auto& entry : FSelection)
        if (TControl* c = AsControl(entry->Component); c && c != FRoot) {
            c->SendToBack();
            if (QWidget* w = WidgetOf(c)) {
                w->lower();
                // Lowering a widget in the host would put it under the grid, so the grid is
                // lowered again to stay beneath everything.
                if (FGrid && w->parentWidget() == FGrid->parentWidget())
                    FGrid->lower();
            }
        }
    Modified();
}

TWinControl* TvxFormDesigner::TabOrderContainer() const
{
    // With nothing selected, the design control is ordered. Otherwise the first selected item is
    // used if it accepts controls, and its parent if not.
    if (FSelection.empty())
        return FDesigner->DesignControl();
    TComponent* first = FSelection.front()->Component;
    if (auto* win = ObjectCast<TWinControl>(first); win && FDesigner->AcceptsControls && FDesigner->AcceptsControls(*win))
        return win;
    return ParentOf(first);
}

void TvxFormDesigner::EditTabOrder()
{
    TWinControl* container = TabOrderContainer();
    if (!container || !FDesigner->RunOrderDialog)
        return;
    QStringList lines;
    QList<TWinControl*> children;
    // For each tab order value from 0 up to the control count, the first windowed child holding
    // that value is listed. The lines therefore run in tab order.
    for (int t = 0; t < container->ControlCount(); ++t)
        for (int i = 0; i < container->ControlCount(); ++i)
            if (auto* win = ObjectCast<TWinControl>(container->Controls(i)); win && win->TabOrder() == t) {
                lines.append(win->Name() + QStringLiteral(": ") + win->ClassName());
                break;
            }
    if (!FDesigner->RunOrderDialog(QStringLiteral("Edit Tab Order"), lines))
        return;
    for (int i = 0; i < lines.size(); ++i)
        if (auto* win = ObjectCast<TWinControl>(FRoot->FindComponent(lines[i].section(QLatin1Char(':'), 0, 0))))
            win->SetTabOrder(i);
    if (FDesigner->Bridge())
        FDesigner->Bridge()->UpdateTabOrder();
    Modified();
}

void TvxFormDesigner::EditCreationOrder()
{
    TWinControl* dc = FDesigner->DesignControl();
    if (!dc || !FDesigner->RunOrderDialog)
        return;
    QStringList lines;
    // Only the design control's non-control components are offered for ordering.
    for (int i = 0; i < dc->ComponentCount(); ++i)
        if (!AsControl(dc->Components(i)))
            lines.append(dc->Components(i)->Name() + QStringLiteral(": ") + dc->Components(i)->ClassName());
    if (!FDesigner->RunOrderDialog(QStringLiteral("Creation Order"), lines))
        return;
    for (const QString& line : lines)
        if (TComponent* c = dc->FindComponent(line.section(QLatin1Char(':'), 0, 0))) {
            // Removing and re-inserting moves each component to the end in the dialog's order, so
            // those components end up owned in exactly that order.
            dc->RemoveComponent(c);
            dc->InsertComponent(c);
        }
    Modified();
}
