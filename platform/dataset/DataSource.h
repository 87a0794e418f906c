#pragma once
// TDataSource connects a dataset to the things that show or follow it
// (grids, edits, detail datasets). Each of them registers a TDataLink with
// the source and is told about state changes, scrolling, record changes and
// the dataset's destruction. While the dataset's controls are disabled the
// links hear nothing; EnableControls tells them that everything changed.

#include "platform/classes/Component.h"
#include "platform/dataset/DataSetTypes.h"

#include <functional>
#include <vector>

class TDataSet;
class TDataLink;
class TField;

class TDataSource : public TComponent
{
    LM_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The dataset's state, or dsInactive without an active dataset or while disabled.
    TDataSetState State() const { return FState; }
    // Puts the dataset into edit state when AutoEdit allows it.
    void Edit();
    // Whether the source shows that dataset (master links check for circles with it).
    bool IsLinkedTo(const TDataSet* dataSet) const;
    const std::vector<TDataLink*>& DataLinks() const { return FLinks; }

    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*, TField*)> OnDataChange;
    std::function<void(TDataSource*)> OnUpdateData;

    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FLinks;

    void DataEvent(TDataEvent event, intptr_t info);
    void NotifyDataLinks(TDataEvent event, intptr_t info);
    void UpdateState();
};

// The observer side. Override the notifications you need.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The data source has an active dataset and is enabled.
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // Puts the dataset into edit state (when the source allows it); true when editing.
    bool Edit();
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}
    virtual void FocusControl(TField* field) {}
    // Called after every data event that reached the link.
    virtual void DataEvent(TDataEvent event, intptr_t info);

private:
    friend class TDataSource;
    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;

    void UpdateState();
    void SetActive(bool value);
    void SetEditing(bool value);
};

// Link of a detail dataset to its master: the master fields named in
// FieldNames (";"-separated) and the notifications of a master change.
class TMasterDataLink : public TDataLink
{
public:
    explicit TMasterDataLink(TDataSet* detail) : FDetail(detail) {}

    TDataSet* Detail() const { return FDetail; }
    const QString& FieldNames() const { return FFieldNames; }
    void SetFieldNames(const QString& names);
    // The master fields, resolved while the link is active.
    const std::vector<TField*>& Fields() const { return FFields; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;

private:
    TDataSet* FDetail;
    QString FFieldNames;
    std::vector<TField*> FFields;
    void UpdateFields();
};
