#pragma once
// The menu designer: a modeless window with the tree of a menu's items, in
// which items are added ("Add menu", Insert), nested ("Add submenu",
// Shift+Insert) and deleted (Delete); the item clicked is selected in the
// designer, so the inspector edits it. One menu designer exists at a time.

#include "ui/propeditors/EditorForm.h"
#include "ui/propeditors/PropertyEditor.h"

#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TFreeNotifier;
class TMenu;
class TMenuItem;

// A menu's Items: "..." opens the menu designer.
class TMenuItemsProperty : public TClassProperty
{
    LM_PROPERTY_EDITOR(TMenuItemsProperty)
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() const override;
    void Edit() override;
};

class TMenuDesignerForm : public TvxEditorForm
{
    Q_OBJECT

public:
    explicit TMenuDesignerForm(IPropEditorDesigner* designer, QWidget* parent = nullptr);
    ~TMenuDesignerForm() override;

    // The open menu designer, if any.
    static TMenuDesignerForm* Instance();

    TMenu* Menu() const { return FMenu; }
    void SetMenu(TMenu* menu);

    QTreeWidget* Tree() const { return FTree; }
    QMenu* PopupMenu() const { return FPopup; }
    QAction* NewMenuAction() const { return FNewMenu; }
    QAction* NewSubmenuAction() const { return FNewSubmenu; }
    QAction* DeleteAction() const { return FDelete; }
    // The item of a tree node.
    TMenuItem* ItemOf(QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeOf(const TMenuItem* item) const;

    void NewMenu();
    void NewSubmenu();
    void DeleteItem();
    // Node texts follow the items' captions.
    void DesignerModified() override;

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    IPropEditorDesigner* FDesigner;
    TMenu* FMenu = nullptr;   // owned by the design; cleared when it is freed
    std::unique_ptr<TFreeNotifier> FNotifier;
    QTreeWidget* FTree;
    QMenu* FPopup;
    QAction* FNewMenu;
    QAction* FNewSubmenu;
    QAction* FDelete;

    void BuildTree();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parentNode, TMenuItem* item);
    void TreeClick();
    TMenuItem* AddItem(TMenuItem* parent, QTreeWidgetItem* parentNode);
    void ComponentFreed(TComponent* component);
};
