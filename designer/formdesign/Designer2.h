#pragma once
// TvxDesigner2: the form designer tied to a property list. The list shows
// the selection (several components edit together), its component
// selector follows the designed components, and the property editors
// reach the designer through IPropEditorDesigner.

#include "designer/formdesign/Designer.h"
#include "ui/propeditors/PropEditorDesigner.h"
#include "ui/propeditors/PropList.h"

#include <QPointer>

class TvxPropList;

class TvxDesigner2 : public TvxDesigner, public IPropEditorDesigner
{
    Q_OBJECT

public:
    explicit TvxDesigner2(QObject* parent = nullptr);

    TvxPropList* PropList() const { return FPropList; }
    void SetPropList(TvxPropList* value);
    // Fills the component selector again, keeping its current entry when it
    // is still there.
    void RefillComponentCombo();

    void SetActive(bool value) override;
    void DoSelect(TComponent* sender) override;
    void DoMove(TComponent* sender) override;
    void DoResize(TComponent* sender) override;
    void DoCreate(TComponent* component) override;
    void DoCut() override;
    void DoCopy() override;
    void DoPaste() override;
    void DoAfterFree() override;

    // IPropEditorDesigner
    void Modified() override;
    void GetMethods(const TEventTypeInfo* typeData, const TGetStrProc& proc) override;
    void ShowMethod(const QString& name) override;
    void SelectComponent(TComponent* component) override;
    void GetComponentNames(const ClassInfo& classType, const TGetStrProc& proc) override;
    void RefreshComponentList() override;
    void AddEditorForm(QWidget* form) override;
    void SelectRoot() override;
    void ShowComponent(TPersistent* object) override;
    bool MethodExists(const QString& name) override;
    void CreateMethod(const QString& name, const TEventTypeInfo* typeData) override;
    QString GetComponentName(TComponent* component) override;
    TComponent* GetComponent(const QString& name) override;
    QString UniqueName(const QString& baseName) override;

private:
    QPointer<TvxPropList> FPropList;
    QList<QMetaObject::Connection> FListConnections;
};
