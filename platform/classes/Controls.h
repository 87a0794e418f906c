#pragma once
// A headless model of controls and forms: components with bounds and a
// Parent for visual nesting. Report pages, bands and objects are controls of
// this model; the host form that holds a page read from component text is a
// TForm of this model. Designers map them onto widgets; a batch run needs none.

#include "platform/classes/Component.h"
#include "platform/classes/FormBorderStyle.h"
#include "platform/graphics/Graphics.h"

#include <QRect>

#include <algorithm>
#include <vector>

class TWinControl;
class TControl;

// What a view of a control hears from the model: the headless controls know
// no widgets, so a design surface follows them through this interface.
class IControlObserver
{
public:
    virtual ~IControlObserver() = default;
    // Left, Top, Width or Height changed.
    virtual void ControlBoundsChanged(TControl* control) {}
    // The control's look changed (a property it paints).
    virtual void ControlInvalidated(TControl* control) {}
    // A child was inserted into or removed from the control, or the order
    // of its children (their stacking) changed.
    virtual void ControlChildAdded(TControl* control, TControl* child) {}
    virtual void ControlChildRemoved(TControl* control, TControl* child) {}
    virtual void ControlChildOrderChanged(TControl* control) {}
    // The control is being destroyed; the observer is forgotten afterwards.
    virtual void ControlDestroyed(TControl* control) {}
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
const EnumInfo& AlignInfo();

// Cursor identifiers (TCursor values).
enum : int {
    crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22, crSizeNESW = -6,
    crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
    crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
    crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22
};

class TControl : public TComponent
{
    LM_CLASS(TControl)
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const { return UpToDate().FLeft; }
    int Top() const { return UpToDate().FTop; }
    int Width() const { return UpToDate().FWidth; }
    int Height() const { return UpToDate().FHeight; }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return QRect(Left(), Top(), Width(), Height()); }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v) { FVisible = v; }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v) { FEnabled = v; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v) { FAlign = v; }
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor v) { FColor = v; }
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v) { FParentColor = v; }
    TFont* Font() const { return FFont; }
    void SetFont(TFont* v) { FFont->Assign(v); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v) { FParentFont = v; }
    const QString& Caption() const { return FCaption; }
    virtual void SetCaption(const QString& v)
    {
        FCaption = v;
        Invalidate();
    }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& v) { FHint = v; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v) { FShowHint = v; }
    int Cursor() const { return FCursor; }
    void SetCursor(int v) { FCursor = v; }

    // Design looks show names: a new name repaints.
    void SetName(const QString& name) override;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;

    // Called after the bounds changed.
    virtual void Resized() {}

    // Observers (not owned) hear of bounds, look, children and destruction.
    void AddObserver(IControlObserver* observer);
    void RemoveObserver(IControlObserver* observer);
    bool HasObservers() const { return !FObservers.empty(); }
    // Tells the observers that the control's look changed.
    void Invalidate();
    // Moves the control to the end (front) or the start (back) of its
    // parent's controls.
    void BringToFront();
    void SendToBack();

protected:
    // Tells the observers once that the control goes away and forgets them.
    void NotifyDestroyed();
    template <typename F>
    void NotifyObservers(F&& call)
    {
        if (FObservers.empty())
            return;   // the common case of a report run: no copy to make
        // An observer may remove itself while it is told.
        const std::vector<IControlObserver*> observers = FObservers;
        for (IControlObserver* o : observers)
            if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end())
                call(o);
    }

    virtual void FontChanged() {}

    // A control that puts off work its bounds depend on (a label measuring
    // its text) marks them stale; the first read of its bounds then brings
    // them up to date through UpdateStaleBounds.
    void MarkBoundsStale() { FBoundsStale = true; }
    void BringBoundsUpToDate()
    {
        if (FBoundsStale) {
            FBoundsStale = false;
            UpdateStaleBounds();
        }
    }
    virtual void UpdateStaleBounds() {}
    // This control, its bounds brought up to date: reading them is no change.
    const TControl& UpToDate() const
    {
        if (FBoundsStale)
            const_cast<TControl*>(this)->BringBoundsUpToDate();
        return *this;
    }

private:
    friend class TWinControl;
    bool FBoundsStale = false;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TFont* FFont;
    bool FParentFont = true;
    QString FCaption;
    QString FHint;
    bool FShowHint = false;
    int FCursor = crDefault;
    std::vector<IControlObserver*> FObservers;
};

class TWinControl : public TControl
{
    LM_CLASS(TWinControl)
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(size_t(index)); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;

    int TabOrder() const;
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v) { FTabStop = v; }
    // The tab-order list of the children (windowed children by TabOrder).
    std::vector<TWinControl*> TabOrderList() const;

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;
    void SetChildOrder(TComponent* child, int order) override;

private:
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
};

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// The form: a top-level container. Its own published properties are read
// and kept so that stored texts round-trip; a headless run uses none of them.
class TCustomForm : public TWinControl
{
    LM_CLASS(TCustomForm)
public:
    explicit TCustomForm(TComponent* owner);

    int ClientWidth() const override { return FClientWidth >= 0 ? FClientWidth : Width(); }
    int ClientHeight() const override { return FClientHeight >= 0 ? FClientHeight : Height(); }
    void SetClientWidth(int v) override { FClientWidth = v; }
    void SetClientHeight(int v) override { FClientHeight = v; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int v) { FTextHeight = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v) { FBorderStyle = v; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v) { FWindowState = v; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

private:
    int FClientWidth = -1;
    int FClientHeight = -1;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    TPosition FPosition = poDesigned;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TWindowState FWindowState = wsNormal;
    bool FScaled = true;
    bool FKeyPreview = false;
};

class TForm : public TCustomForm
{
    LM_CLASS(TForm)
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// Registers the control classes and types (called by the platform's start-up).
void RegisterControlTypes();
