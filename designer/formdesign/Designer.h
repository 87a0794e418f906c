#pragma once
// TvxDesigner: the component a window places to design a form of the
// component model. The form shows on screen through a form bridge
// (ui/inputform/FormBridge.h); while the designer is Active, a
// TvxFormDesigner filters every event of the bridge's widgets and turns
// them into selection, creation, moves, resizes and keys.
//
// The host names the classes the surface may create (palette, paste); a
// class it does not allow is never created from text.
//
//     TvxDesigner designer;
//     designer.SetForm(form);  designer.SetDesignControl(form);
//     designer.SetBridge(&bridge);
//     designer.SetAllowedClasses({"TlmEdit", "TlmLabel"});
//     designer.SetActive(true);
//     designer.SetCreateClass("TlmEdit");   // the next drag creates an edit

#include "platform/classes/Controls.h"
#include "ui/inputform/FormBridge.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>

class ClassInfo;
class TFormBridge;
class TvxFormDesigner;

enum TvxDesignerUses { duOwnedComponents, duParentedControls };

// One line of the component selector: "Name: ClassName" and its component.
struct TDesignerComponentEntry
{
    QString Text;
    TComponent* Component;
};

class TvxDesigner : public QObject
{
    Q_OBJECT

public:
    explicit TvxDesigner(QObject* parent = nullptr);
    // Closes the editor forms and deactivates.
    ~TvxDesigner() override;

    // ---- settings ----
    bool DisplayGrid() const { return FDisplayGrid; }
    void SetDisplayGrid(bool value);
    int GridX() const { return FGridX; }
    void SetGridX(int value);   // 1..32
    int GridY() const { return FGridY; }
    void SetGridY(int value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor value);
    bool SnapToGrid() const { return FSnapToGrid; }
    void SetSnapToGrid(bool value) { FSnapToGrid = value; }
    bool ShowHints() const { return FShowHints; }
    void SetShowHints(bool value) { FShowHints = value; }
    TvxDesignerUses DesignerUses() const { return FDesignerUses; }
    void SetDesignerUses(TvxDesignerUses value) { FDesignerUses = value; }

    // ---- what is designed ----
    TForm* Form() const { return FForm; }
    void SetForm(TForm* value);
    TWinControl* DesignControl() const { return FDesignControl; }
    void SetDesignControl(TWinControl* value);
    // The widgets that show Form.
    TFormBridge* Bridge() const { return FBridge; }
    void SetBridge(TFormBridge* value);
    // The class the next left-button drag creates; empty: select mode.
    const QString& CreateClass() const { return FCreateClass; }
    void SetCreateClass(const QString& value);

    // Classes the surface may create (by name); empty allows every class.
    void SetAllowedClasses(const QStringList& names) { FAllowed = names; }
    const QStringList& AllowedClasses() const { return FAllowed; }
    bool ClassAllowed(const ClassInfo& aClass) const;
    // Containers a creation or paste may put controls into (default: a form
    // or a windowed control whose class is named like a panel).
    std::function<bool(const TControl& control)> AcceptsControls;
    // Runs an ordering dialog over lines ("Name: ClassName") with a caption;
    // true on OK, with the lines in their new order.
    std::function<bool(const QString& caption, QStringList& lines)> RunOrderDialog;

    bool Active() const { return FActive; }
    virtual void SetActive(bool value);
    TvxFormDesigner* FormDesigner() const { return FFormDesigner; }

    // ---- operations ----
    QPoint SnapToGridPoint(QPoint p) const { return {p.x() / FGridX * FGridX, p.y() / FGridY * FGridY}; }
    void CopySelection();
    void CutSelection();
    void PasteSelection();
    // Posts the deletion; it runs once the current event is done.
    void DeleteSelection();
    // The component text of the selection (restricted to the first parent).
    QString SelectionToText();
    // Reads clipboard text (one or more object blocks) as new components.
    void ReadComponentsText(const QString& text);
    QList<TDesignerComponentEntry> GetComponentList() const;

    int SelectionCount() const;
    TComponent* Selected(int index) const;
    void ClearSelection();
    void SelectComponent(TComponent* component);

    // Position of a non-visual component (Top in the high 16 bits, Left in
    // the low ones).
    int DesignInfo(const TComponent* component) const { return FDesignInfo.value(component, 0); }
    void SetDesignInfo(const TComponent* component, int value) { FDesignInfo[component] = value; }

    // Editor windows opened by property editors; closed with the designer.
    void AddEditorForm(QWidget* form);
    void CloseEditorForms();
    const QList<QPointer<QWidget>>& EditorForms() const { return FEditorForms; }

    // ---- events ----
    std::function<void(TComponent* component, QPixmap& picture)> OnGetComponentImage;
    std::function<void(TComponent* sender)> OnSelect, OnDeselect, OnMove, OnResize, OnCreate;
    std::function<void()> OnDesignerClick, OnModified, OnCut, OnCopy, OnPaste, AfterFree;
    std::function<void(TComponent* component, bool& canFree)> OnFree;
    std::function<void(const QString& name, bool& exists)> OnMethodExists;
    std::function<void(const QString& name)> OnShowMethod;
    std::function<void(const QString& name)> OnCreateMethod;
    std::function<void(const std::function<void(const QString&)>& proc)> OnGetMethods;

    // The Do operations fire their events; subclasses add to them.
    virtual void DoGetComponentImage(TComponent* component, QPixmap& picture);
    virtual void DoSelect(TComponent* sender);
    virtual void DoDesignerClick();
    virtual void DoDeselect(TComponent* sender);
    virtual void DoMove(TComponent* sender);
    virtual void DoResize(TComponent* sender);
    virtual void DoFree(TComponent* component, bool& canFree);
    virtual void DoCreate(TComponent* component);
    virtual void DoCut();
    virtual void DoCopy();
    virtual void DoPaste();
    virtual void DoAfterFree();
    virtual void DoModified();

private:
    bool FDisplayGrid = false;
    int FGridX = 8;
    int FGridY = 8;
    TColor FGridColor = 0;
    bool FSnapToGrid = false;
    bool FShowHints = false;
    TvxDesignerUses FDesignerUses = duOwnedComponents;
    TForm* FForm = nullptr;
    TWinControl* FDesignControl = nullptr;
    QPointer<TFormBridge> FBridge;
    QString FCreateClass;
    QStringList FAllowed;
    bool FActive = false;
    TvxFormDesigner* FFormDesigner = nullptr;
    QList<QPointer<QWidget>> FEditorForms;
    bool FClosingEditors = false;
    QHash<const TComponent*, int> FDesignInfo;

    void RepaintGrid();
};

// The text's top-level object blocks, each on its own (lines that start an
// object at column 0 begin a block).
QStringList SplitObjectBlocks(const QString& text);
