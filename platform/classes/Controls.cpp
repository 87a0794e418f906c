/*
 * Implements a headless control tree: TControl holds bounds and look properties and tells
 * registered observers of changes, while TWinControl keeps a visual child list and a tab list
 * apart from component ownership. A parent change goes through SetParent, which takes the control
 * out of its old parent's lists before InsertControl adds it to the new one, each step raising
 * observer events. Destructors tell observers first and only then detach from or release the
 * visual tree. The file also builds the published-property and enumeration tables for these
 * classes and registers them once.
 */
#include "platform/classes/Controls.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

const EnumInfo& AlignInfo()
{
    // Names follow the order of the TAlign enumerators.
    static const EnumInfo info(QStringLiteral("TAlign"),
                               {QStringLiteral("alNone"), QStringLiteral("alTop"), QStringLiteral("alBottom"),
                                QStringLiteral("alLeft"), QStringLiteral("alRight"), QStringLiteral("alClient"),
                                QStringLiteral("alCustom")});
    return info;
}

namespace {

const EnumInfo& positionInfo()
{
    static const EnumInfo info(QStringLiteral("TPosition"),
                               {QStringLiteral("poDesigned"), QStringLiteral("poDefault"),
                                QStringLiteral("poDefaultPosOnly"), QStringLiteral("poDefaultSizeOnly"),
                                QStringLiteral("poScreenCenter"), QStringLiteral("poDesktopCenter"),
                                QStringLiteral("poMainFormCenter"), QStringLiteral("poOwnerFormCenter")});
    return info;
}

const EnumInfo& borderStyleInfo()
{
    static const EnumInfo info(QStringLiteral("TFormBorderStyle"),
                               {QStringLiteral("bsNone"), QStringLiteral("bsSingle"), QStringLiteral("bsSizeable"),
                                QStringLiteral("bsDialog"), QStringLiteral("bsToolWindow"),
                                QStringLiteral("bsSizeToolWin")});
    return info;
}

const EnumInfo& windowStateInfo()
{
    static const EnumInfo info(QStringLiteral("TWindowState"),
                               {QStringLiteral("wsNormal"), QStringLiteral("wsMinimized"), QStringLiteral("wsMaximized")});
    return info;
}

const std::vector<IdentMapEntry>& cursorIdents()
{
    // crSize shares -22 with crSizeAll and is left out, so that value maps to the name crSizeAll.
    static const std::vector<IdentMapEntry> map = {
        {crDefault, QStringLiteral("crDefault")}, {crNone, QStringLiteral("crNone")},
        {crArrow, QStringLiteral("crArrow")}, {crCross, QStringLiteral("crCross")},
        {crIBeam, QStringLiteral("crIBeam")}, {crSizeNESW, QStringLiteral("crSizeNESW")},
        {crSizeNS, QStringLiteral("crSizeNS")}, {crSizeNWSE, QStringLiteral("crSizeNWSE")},
        {crSizeWE, QStringLiteral("crSizeWE")}, {crUpArrow, QStringLiteral("crUpArrow")},
        {crHourGlass, QStringLiteral("crHourGlass")}, {crDrag, QStringLiteral("crDrag")},
        {crNoDrop, QStringLiteral("crNoDrop")}, {crHSplit, QStringLiteral("crHSplit")},
        {crVSplit, QStringLiteral("crVSplit")}, {crMultiDrag, QStringLiteral("crMultiDrag")},
        {crSQLWait, QStringLiteral("crSQLWait")}, {crNo, QStringLiteral("crNo")},
        {crAppStart, QStringLiteral("crAppStart")}, {crHelp, QStringLiteral("crHelp")},
        {crHandPoint, QStringLiteral("crHandPoint")}, {crSizeAll, QStringLiteral("crSizeAll")},
    };
    return map;
}

} // namespace

// ---- TControl ----------------------------------------------------------------

const ClassInfo& TControl::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TControl, TComponent>(QStringLiteral("TControl"))
                                      .Integer(QStringLiteral("Left"), &TControl::Left, &TControl::SetLeft)
                                      .Integer(QStringLiteral("Top"), &TControl::Top, &TControl::SetTop)
                                      .Integer(QStringLiteral("Width"), &TControl::Width, &TControl::SetWidth)
                                      .Integer(QStringLiteral("Height"), &TControl::Height, &TControl::SetHeight)
                                      .BuildAbstract();
    return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(new TFont)
{
    // Any font change makes the control stop following its parent's font, then repaints; the
    // lambda captures this, and the font is deleted in this control's destructor.
    FFont->OnChange = [this](TObject*) {
        FParentFont = false;
        FontChanged();
        Invalidate();
    };
}

TControl::~TControl()
{
    // Observers hear first, while the control is still in its parent; leaving the parent then
    // raises ControlChildRemoved on the parent's observers.
    NotifyDestroyed();
    if (FParent)
        FParent->RemoveControl(this);
    delete FFont;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Equal bounds raise no event. SetLeft and the like read the other three through UpToDate, so
    // stale bounds are brought up to date before being passed back in.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Resized();
    NotifyObservers([this](IControlObserver* o) { o->ControlBoundsChanged(this); });
}

void TControl::SetName(const QString& name)
{
    // A rejected name throws from TComponent::SetName before any repaint.
    TComponent::SetName(name);
    Invalidate();
}

void TControl::NotifyDestroyed()
{
    // Moving the list out and clearing it leaves a second call nothing to tell, so ~TWinControl
    // followed by ~TControl tells each observer once.
    const std::vector<IControlObserver*> observers = std::move(FObservers);
    FObservers.clear();
    for (IControlObserver* o : observers)
        o->ControlDestroyed(this);
}

void TControl::AddObserver(IControlObserver* observer)
{
    // Null and already-registered observers are ignored, so an observer hears each event once.
    if (observer && std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end())
        FObservers.push_back(observer);
}

void TControl::RemoveObserver(IControlObserver* observer)
{
    std::erase(FObservers, observer);
}

void TControl::Invalidate()
{
    NotifyObservers([this](IControlObserver* o) { o->ControlInvalidated(this); });
}

void TControl::BringToFront()
{
    // SetChildOrder clamps after taking the control out, so ControlCount()-1 lands at the end: of
    // 5 controls, 4 remain and index 4 is past them.
    if (FParent)
        FParent->SetChildOrder(this, FParent->ControlCount() - 1);
}

void TControl::SendToBack()
{
    if (FParent)
        FParent->SetChildOrder(this, 0);
}

void TControl::SetParent(TWinControl* parent)
{
    // Setting the current parent again raises no remove or insert events.
    if (FParent == parent)
        return;
    if (parent == this)
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    // Removal from the old parent comes first, so the control is never in two child lists.
    if (FParent)
        FParent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const
{
    return FParent;
}

void TControl::SetParentComponent(TComponent* value)
{
    // A component that is not a TWinControl leaves the parent unchanged.
    if (auto* w = ObjectCast<TWinControl>(value))
        SetParent(w);
}

// ---- TWinControl ---------------------------------------------------------------

const ClassInfo& TWinControl::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TWinControl, TControl>(QStringLiteral("TWinControl")).BuildAbstract();
    return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Observers are cleared before the children leave, so those removals raise no ControlChildRemoved;
// each SetParent(nullptr) takes the last child out, so the loop ends. Children this control owns
// are deleted later by the TComponent destructor, already without a parent.
TWinControl::~TWinControl()
{
    // Observers hear of the end before the children are let go, so a view
    // does not follow a container that is half gone.
    NotifyDestroyed();
    // Children owned by someone else stay alive but lose their parent.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* control)
{
    // This does not take the control from another parent; SetParent does that before calling here.
    if (control->FParent == this)
        return;
    FControls.push_back(control);
    // Windowed children join the tab list at the end, in insertion order.
    if (auto* w = ObjectCast<TWinControl>(control))
        FTabList.push_back(w);
    control->FParent = this;
    NotifyObservers([this, control](IControlObserver* o) { o->ControlChildAdded(this, control); });
}

namespace {

// Removes an item, looking from the end: controls mostly go last first.
template <typename T>
void EraseFromBack(std::vector<T*>& list, const T* item)
{
    const auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

} // namespace

void TWinControl::RemoveControl(TControl* control)
{
    EraseFromBack(FControls, control);
    // By address: a control that is being destroyed no longer casts to
    // TWinControl, yet it must leave the tab list.
    for (auto it = FTabList.rbegin(); it != FTabList.rend(); ++it)
        if (static_cast<const TControl*>(*it) == control) {
            FTabList.erase(std::next(it).base());
            break;
        }
    // FParent is cleared only when it points here, so removing a control whose parent is another
    // container leaves that link alone.
    if (control->FParent == this)
        control->FParent = nullptr;
    NotifyObservers([this, control](IControlObserver* o) { o->ControlChildRemoved(this, control); });
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    // The walk starts at the control itself, so a control counts as containing itself.
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

int TWinControl::TabOrder() const
{
    // -1 when there is no parent or this control is not in the parent's tab list.
    if (!Parent())
        return -1;
    const auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int v)
{
    if (!Parent())
        return;
    auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    // The index is clamped after the control is taken out: for [A,B,C], B.SetTabOrder(10) removes
    // B, clamps 10 to 2 and gives [A,C,B]; a negative value puts it first. No observer is told.
    list.erase(it);
    v = std::clamp(v, 0, int(list.size()));
    list.insert(list.begin() + v, this);
}

std::vector<TWinControl*> TWinControl::TabOrderList() const
{
    // Returns a copy, so callers cannot reorder the list through it.
    return FTabList;
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
    // Iterating a copy lets proc reparent or reorder controls; only children owned by root are
    // passed.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (c->Owner() == root)
            proc(c);
}

void TWinControl::SetChildOrder(TComponent* child, int order)
{
    // A child that is not a TControl, or not among these controls, is not found and is ignored.
    auto* control = ObjectCast<TControl>(child);
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    // Clamped like SetTabOrder; observers hear only when the child was found and moved.
    order = std::clamp(order, 0, int(FControls.size()));
    FControls.insert(FControls.begin() + order, control);
    NotifyObservers([this](IControlObserver* o) { o->ControlChildOrderChanged(this); });
}

// ---- TCustomForm, TForm ------------------------------------------------------------

const ClassInfo& TCustomForm::StaticClassInfo()
{
    // ClientHeight, ClientWidth, OldCreateOrder, PixelsPerInch and TextHeight carry no default
    // here, unlike the other properties listed.
    static const ClassInfo info =
        ClassBuilder<TCustomForm, TWinControl>(QStringLiteral("TCustomForm"))
            .Enumeration(QStringLiteral("BorderStyle"), &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
                         borderStyleInfo(), bsSizeable)
            .String(QStringLiteral("Caption"), &TCustomForm::Caption, &TCustomForm::SetCaption)
            .Type(QStringLiteral("TCaption"))
            .Integer(QStringLiteral("ClientHeight"), &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
            .Integer(QStringLiteral("ClientWidth"), &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
            .Integer(QStringLiteral("Color"), &TCustomForm::Color, &TCustomForm::SetColor, clBtnFace)
            .Type(QStringLiteral("TColor"))
            .Object(QStringLiteral("Font"), &TCustomForm::Font, &TCustomForm::SetFont, TFont::StaticClassInfo())
            .Boolean(QStringLiteral("KeyPreview"), &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
            .Boolean(QStringLiteral("OldCreateOrder"), &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder)
            .Enumeration(QStringLiteral("Position"), &TCustomForm::Position, &TCustomForm::SetPosition, positionInfo(),
                         poDesigned)
            .Boolean(QStringLiteral("Scaled"), &TCustomForm::Scaled, &TCustomForm::SetScaled, true)
            .Boolean(QStringLiteral("Visible"), &TCustomForm::Visible, &TCustomForm::SetVisible, false)
            .Enumeration(QStringLiteral("WindowState"), &TCustomForm::WindowState, &TCustomForm::SetWindowState,
                         windowStateInfo(), wsNormal)
            .Integer(QStringLiteral("PixelsPerInch"), &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
            .Integer(QStringLiteral("TextHeight"), &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
            .Build();
    return info;
}

const ClassInfo& TForm::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TForm, TCustomForm>(QStringLiteral("TForm")).Build();
    return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // The form starts at the defaults its class info lists (clBtnFace, not visible), not
    // TControl's clWindow and visible.
    SetColor(clBtnFace);
    SetVisible(false);
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
    // Controls first, then the form's own non-visual components.
    TWinControl::GetChildren(proc, root);
    // Owned components with no visual parent follow the controls, and only when the form itself is
    // the root being written.
    if (root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (!Components(i)->HasParent())
                proc(Components(i));
}

void RegisterControlTypes()
{
    // The static local runs the lambda once, even across threads, so later calls register nothing.
    static const bool done = [] {
        RegisterGraphicsTypes();
        RegisterIntegerConsts(QStringLiteral("TCursor"), cursorIdents());
        for (const EnumInfo* e : {&AlignInfo(), &positionInfo(), &borderStyleInfo(), &windowStateInfo()})
            RegisterEnumType(*e);
        RegisterClass(TForm::StaticClassInfo());
        return true;
    }();
    (void)done;
}
