/*
 * Connects the base designer to a property list. Each selection change reloads the list's objects
 * and current object, and moves and resizes refresh its values. Creations, cut, copy, paste and
 * frees refill its component selector. SetActive connects the list's picks and property changes
 * while the designer is active and empties the list when it is not. The connections are stored, so
 * each activation replaces the earlier ones instead of adding to them. The IPropEditorDesigner
 * methods forward to the designer's callbacks or look up names among the form's components.
 */
#include "designer/formdesign/Designer2.h"

#include "designer/formdesign/FormDesigner.h"
#include "ui/propeditors/EditorForm.h"
#include "ui/propeditors/PropList.h"

#include <QComboBox>

TvxDesigner2::TvxDesigner2(QObject* parent) : TvxDesigner(parent)
{
}

void TvxDesigner2::SetPropList(TvxPropList* value)
{
    FPropList = value;
}

void TvxDesigner2::RefillComponentCombo()
{
    if (!FPropList || !FPropList->ComboBox())
        return;
    QComboBox* combo = FPropList->ComboBox();
    // The current entry's text is read before the list is cleared. findText returns -1 when that
    // entry is no longer listed, so the selector is then left with no current item.
    const QString current = combo->currentText();
    FPropList->ClearComponentList();
    for (const TDesignerComponentEntry& entry : GetComponentList())
        FPropList->AddComponentToList(entry.Component);
    combo->setCurrentIndex(combo->findText(current));
}

void TvxDesigner2::SetActive(bool value)
{
    // The base runs first, so Active() below already reports the new value.
    TvxDesigner::SetActive(value);
    if (!FPropList || !FPropList->ComboBox())
        return;
    // Earlier connections are dropped first. Without this, calling SetActive(true) twice would run
    // each handler twice per signal.
    for (const QMetaObject::Connection& c : FListConnections)
        disconnect(c);
    FListConnections.clear();
    if (Active()) {
        RefillComponentCombo();
        FListConnections.append(connect(FPropList, &TvxPropList::ComponentPicked, this, [this](TComponent* c) {
            // The selection is cleared first, so a component picked in the selector ends up
            // selected alone.
            ClearSelection();
            TvxDesigner::SelectComponent(c);
        }));
        FListConnections.append(connect(FPropList, &TvxPropList::PropertyChanged, this, [this] {
            // Only open editor forms of type TvxEditorForm are told. Closed forms give a null
            // pointer, which qobject_cast passes through as null, and other widget types are
            // skipped.
            for (const QPointer<QWidget>& form : EditorForms())
                if (auto* editor = qobject_cast<TvxEditorForm*>(form.data()))
                    editor->DesignerModified();
        }));
        FPropList->SetCurObj(Form());
    } else {
        FPropList->ClearObjectList();
        FPropList->SetCurObj(nullptr);
        FPropList->ClearComponentList();
    }
}

void TvxDesigner2::DoSelect(TComponent* sender)
{
    TvxDesigner::DoSelect(sender);
    if (!FPropList)
        return;
    FPropList->ClearObjectList();
    for (int i = 0; i < SelectionCount(); ++i)
        FPropList->AddObject(Selected(i));
    // One selected component becomes the list's current object, and an empty selection falls back
    // to the form. With several selected, the current object is not set here, and the object list
    // holds all of them.
    if (SelectionCount() == 1)
        FPropList->SetCurObj(Selected(0));
    else if (SelectionCount() == 0)
        FPropList->SetCurObj(Form());
}

void TvxDesigner2::DoMove(TComponent* sender)
{
    TvxDesigner::DoMove(sender);
    if (FPropList)
        FPropList->RefreshValues();
}

void TvxDesigner2::DoResize(TComponent* sender)
{
    TvxDesigner::DoResize(sender);
    if (FPropList)
        FPropList->RefreshValues();
}

void TvxDesigner2::DoCreate(TComponent* component)
{
    TvxDesigner::DoCreate(component);
    RefillComponentCombo();
}

void TvxDesigner2::DoCut()
{
    TvxDesigner::DoCut();
    RefillComponentCombo();
}

void TvxDesigner2::DoCopy()
{
    TvxDesigner::DoCopy();
    RefillComponentCombo();
}

void TvxDesigner2::DoPaste()
{
    TvxDesigner::DoPaste();
    RefillComponentCombo();
}

void TvxDesigner2::DoAfterFree()
{
    TvxDesigner::DoAfterFree();
    RefillComponentCombo();
}

// ---- IPropEditorDesigner ----

void TvxDesigner2::Modified()
{
    DoModified();
}

void TvxDesigner2::GetMethods(const TEventTypeInfo*, const TGetStrProc& proc)
{
    if (OnGetMethods)
        OnGetMethods(proc);
}

void TvxDesigner2::ShowMethod(const QString& name)
{
    if (OnShowMethod)
        OnShowMethod(name);
}

void TvxDesigner2::SelectComponent(TComponent* component)
{
    // The selection is cleared first, so a component chosen by a property editor becomes the only
    // one selected.
    ClearSelection();
    TvxDesigner::SelectComponent(component);
}

void TvxDesigner2::GetComponentNames(const ClassInfo& classType, const TGetStrProc& proc)
{
    if (!Form())
        return;
    // Only components owned by the form are offered: each whose class inherits classType is passed
    // to proc by name. Without a form, nothing is reported.
    for (int i = 0; i < Form()->ComponentCount(); ++i)
        if (Form()->Components(i)->ClassType().InheritsFrom(classType))
            proc(Form()->Components(i)->Name());
}

void TvxDesigner2::RefreshComponentList()
{
    RefillComponentCombo();
}

void TvxDesigner2::AddEditorForm(QWidget* form)
{
    TvxDesigner::AddEditorForm(form);
}

void TvxDesigner2::SelectRoot()
{
    // The design control is added without clearing the current selection first.
    TvxDesigner::SelectComponent(DesignControl());
}

void TvxDesigner2::ShowComponent(TPersistent* object)
{
    // The designer's selection is emptied, and the list then shows only object, which need not be
    // a component.
    ClearSelection();
    if (FPropList) {
        FPropList->ClearObjectList();
        FPropList->SetCurObj(object);
    }
}

bool TvxDesigner2::MethodExists(const QString& name)
{
    // The result is false when no handler is set or the handler leaves the flag unchanged.
    bool exists = false;
    if (OnMethodExists)
        OnMethodExists(name, exists);
    return exists;
}

void TvxDesigner2::CreateMethod(const QString& name, const TEventTypeInfo*)
{
    if (OnCreateMethod)
        OnCreateMethod(name);
}

QString TvxDesigner2::GetComponentName(TComponent* component)
{
    return component ? component->Name() : QString();
}

TComponent* TvxDesigner2::GetComponent(const QString& name)
{
    return Form() ? Form()->FindComponent(name) : nullptr;
}

QString TvxDesigner2::UniqueName(const QString& baseName)
{
    // The form designer's naming is preferred when there is one. Otherwise the loop tries
    // baseName1, baseName2 and so on, and stops at the first name the form lacks. For example,
    // with Edit1 and Edit2 present, "Edit" gives Edit3. Without a form, Edit1 is returned at once.
    if (TvxFormDesigner* hook = FormDesigner())
        return hook->UniqueName(baseName);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1%2").arg(baseName).arg(n);
        if (!Form() || !Form()->FindComponent(name))
            return name;
    }
}
