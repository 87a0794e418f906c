#include "designer/inspector/ObjectInspector.h"

#include "platform/classes/Component.h"
#include "ui/propeditors/PropList.h"

#include <QComboBox>
#include <QVBoxLayout>

TObjectInspector::TObjectInspector(QWidget* parent) : TvxForm(parent)
{
    // The report's editors join the registry once, before the first list.
    static const bool registered = (RegisterReportPropertyEditors(), true);
    (void)registered;
    // Docked in the designer window it is a widget; floating, a tool window.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ObjectInspector"));
    setWindowTitle(QStringLiteral("ObjectInspector"));
    SetBorderStyle(bsSizeToolWin);
    resize(206, 324);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("ComboBox1"));
    layout->addWidget(FCombo);
    FList = new TvxPropList(this);
    FList->setObjectName(QStringLiteral("PropList"));
    FList->SetFilter(tkProperties);
    FList->SetComboBox(FCombo);
    FList->SetDesigner(&FDesigner);
    layout->addWidget(FList, 1);
    DoCreate();
}

void TObjectInspector::ShowObjects(const std::vector<TPersistent*>& objects)
{
    // Several objects: all of them are edited together (one rebuild).
    FList->SetObjectList(objects.size() > 1 ? objects : std::vector<TPersistent*>());
    FList->SetCurObj(objects.empty() ? nullptr : objects.front());
}

void TObjectInspector::FillComponentList(const TComponent* hostForm)
{
    FList->ClearComponentList();
    if (!hostForm)
        return;
    for (int i = 0; i < hostForm->ComponentCount(); ++i)
        FList->AddComponentToList(hostForm->Components(i));
}

void TObjectInspector::RefreshValues()
{
    FList->RefreshValues();
}

bool TObjectInspector::CommitEdit()
{
    return FList->CommitEdit();
}
