#pragma once
// The collection editor: a small modeless window that lists the items of a
// component's collection property (columns, variables...) and adds,
// deletes and reorders them; the item clicked is shown in the inspector.
// One window per component: editing its collection again raises it.

#include "ui/propeditors/EditorForm.h"
#include "ui/propeditors/PropertyEditor.h"

#include <memory>

class QAction;
class QListWidget;
class QToolBar;
class TCollection;
class TComponent;
class TFreeNotifier;

class TCollectionProperty : public TClassProperty
{
    LM_PROPERTY_EDITOR(TCollectionProperty)
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() const override;
    // Raises the open editor of the first edited component, else opens one.
    void Edit() override;
};

class TCollectionEditorForm : public TvxEditorForm
{
    Q_OBJECT

public:
    // Collection may be nullptr (a property of no collection class): the
    // window then shows nothing and its buttons stay disabled.
    TCollectionEditorForm(TComponent* component, const QString& propertyName, TCollection* collection,
                          IPropEditorDesigner* designer, QWidget* parent = nullptr);
    ~TCollectionEditorForm() override;

    // The open editor of that component, if any.
    static TCollectionEditorForm* FindFor(const TComponent* component);

    TComponent* Component() const { return FComponent; }
    const QString& PropertyName() const { return FPropertyName; }
    TCollection* Collection() const { return FCollection; }

    QListWidget* ItemsList() const { return FItems; }
    QAction* AddAction() const { return FAdd; }
    QAction* DeleteAction() const { return FDelete; }
    QAction* UpAction() const { return FUp; }
    QAction* DownAction() const { return FDown; }
    QToolBar* ToolBar() const { return FToolBar; }

    void AddItem();
    void DeleteItem();
    void MoveUp();
    void MoveDown();
    // The list texts follow the items' display names.
    void DesignerModified() override;

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TComponent* FComponent;   // owned by the design; cleared when it is freed
    QString FPropertyName;
    TCollection* FCollection;   // the component's; cleared with it
    IPropEditorDesigner* FDesigner;
    std::unique_ptr<TFreeNotifier> FNotifier;
    QToolBar* FToolBar;
    QListWidget* FItems;
    QAction* FAdd;
    QAction* FDelete;
    QAction* FUp;
    QAction* FDown;

    void FillList();
    void UpdateActions();
    void ShowCurrentItem();
    void ComponentFreed();
    void Modified();
};
