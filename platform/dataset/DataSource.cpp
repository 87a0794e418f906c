#include "platform/dataset/DataSource.h"

#include "platform/dataset/DataSet.h"

#include <algorithm>

// ==== TDataSource ==============================================================================

const ClassInfo& TDataSource::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TDataSource, TComponent>(QStringLiteral("TDataSource"))
            .Boolean(QStringLiteral("AutoEdit"), &TDataSource::AutoEdit, &TDataSource::SetAutoEdit, true)
            .Object(QStringLiteral("DataSet"), &TDataSource::DataSet, &TDataSource::SetDataSet,
                    TDataSet::StaticClassInfo())
            .Boolean(QStringLiteral("Enabled"), &TDataSource::Enabled, &TDataSource::SetEnabled, true)
            .Build();
    return info;
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    Destroying();
    SetDataSet(nullptr);
    while (!FLinks.empty())
        FLinks.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = dataSet;
    if (FDataSet) {
        FDataSet->AddDataSource(this);
        FDataSet->FreeNotification(this);
    }
    UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FDataSet) {
        static_cast<TDataSet*>(component)->RemoveDataSource(this);
        FDataSet = nullptr;
        UpdateState();
    }
}

void TDataSource::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    UpdateState();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    return FDataSet && FDataSet == dataSet;
}

void TDataSource::Edit()
{
    if (FAutoEdit && FDataSet && FState == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::UpdateState()
{
    TDataSetState state = dsInactive;
    if (FEnabled && FDataSet && !FDataSet->HasState(csDestroying))
        state = FDataSet->State();
    if (state == dsOpening)
        state = dsInactive;
    if (state == FState)
        return;
    FState = state;
    const std::vector<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->UpdateState();
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info)
{
    const std::vector<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive)
        return;
    NotifyDataLinks(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (OnDataChange)
            OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

// ==== TDataLink ===================================================================================

TDataLink::~TDataLink()
{
    if (FDataSource)
        std::erase(FDataSource->FLinks, this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        std::erase(FDataSource->FLinks, this);
    FDataSource = source;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::UpdateState()
{
    const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
    SetActive(state != dsInactive);
    SetEditing(state == dsEdit || state == dsInsert);
}

void TDataLink::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    ActiveChanged();
}

void TDataLink::SetEditing(bool value)
{
    if (value == FEditing)
        return;
    FEditing = value;
    EditingChanged();
}

bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating)
            RecordChanged(event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(int(info));
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField*>(info));
        break;
    default:
        break;
    }
}

// ==== TMasterDataLink ==============================================================================

void TMasterDataLink::SetFieldNames(const QString& names)
{
    if (names == FFieldNames)
        return;
    FFieldNames = names;
    UpdateFields();
}

void TMasterDataLink::UpdateFields()
{
    FFields.clear();
    if (Active() && DataSet() && !FFieldNames.isEmpty()) {
        FFields = DataSet()->GetFieldList(FFieldNames);
        if (OnMasterChange)
            OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TMasterDataLink::ActiveChanged()
{
    UpdateFields();
}

void TMasterDataLink::LayoutChanged()
{
    UpdateFields();
}

void TMasterDataLink::CheckBrowseMode()
{
    if (FDetail && FDetail->Active() && (FDetail->State() == dsEdit || FDetail->State() == dsInsert))
        FDetail->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field)
{
    if (!Active() || FFields.empty())
        return;
    if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end())
        return;
    if (OnMasterChange)
        OnMasterChange();
}
