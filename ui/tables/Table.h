#pragma once
// TvxTable: a table of the table framework. It owns a field dictionary and
// an index list (TableDictionary.h), gets its dataset from a backend
// (TvxDatabase), builds the dataset's fields from the dictionary (Fields.h)
// and adds to plain dataset editing: lookup fields resolved through other
// registered tables, referential constraints between tables (restrict,
// cascade delete, key replacement), a change history, permissions per
// operation, synchronisation of related tables and a record filter for
// lookups.
//
//     TvxTable customers(nullptr);               // the registered template
//     customers.SetName("Customers");
//     customers.SetTableName("CUSTOMERS");
//     customers.vxFields().Add("ID", dtLongInt);
//     RegisterTable("Customers", &customers);
//     TvxTable view(nullptr);
//     view.AssignSetup(*TvxTable::FindTable("Customers", true));
//     view.Open();
//
// Tables that a TvxDataModule owns are masters: tables copied from them
// share that master and take part in its synchronisation (roKeepSync).

#include "platform/classes/Component.h"
#include "platform/dataset/DataSource.h"
#include "ui/tables/Fields.h"
#include "ui/tables/TableDictionary.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TvxDBFilter;
class TvxDataSource;

// The owner that makes its tables masters.
class TvxDataModule : public TComponent
{
    LM_CLASS(TvxDataModule)
public:
    explicit TvxDataModule(TComponent* owner) : TComponent(owner) {}
};

class TvxTable : public TComponent
{
    LM_CLASS(TvxTable)
public:
    using TNotify = std::function<void(TvxTable* sender)>;

    explicit TvxTable(TComponent* owner);
    ~TvxTable() override;

    // ---- setup ----
    TvxDatabase* Database() const { return FDatabase; }
    void SetDatabase(TvxDatabase* database);
    // Database, else the default database; "No database assigned" when neither.
    TvxDatabase* GetDatabase() const;
    bool Active() const;
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TvxFields& vxFields() { return FFields; }
    const TvxFields& vxFields() const { return FFields; }
    // Copying a dictionary or an index list closes an open table first.
    void SetvxFields(const TvxFields& fields);
    TvxIndexes& vxIndexes() { return FIndexes; }
    void SetvxIndexes(const TvxIndexes& indexes);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    const QString& IndexName() const { return FIndexName; }
    void SetIndexName(const QString& name);
    TvxTableOptions Options() const { return FOptions; }
    void SetOptions(TvxTableOptions options) { FOptions = options; }
    bool UseSelectField = false;
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options) { FFilterOptions = options; }
    // The record filter of lookups, tested on every record besides the backend's filter.
    const QString& LookupFilterText() const { return FLookupFilterText; }
    void SetLookupFilterText(const QString& text);
    QString DataModuleName() const { return FDataModuleName.isEmpty() ? Name() : FDataModuleName; }
    void SetDataModuleName(const QString& v) { FDataModuleName = v; }
    const QString& TableName() const { return FTableName; }
    // Frees the lookup tables and closes.
    void SetTableName(const QString& name);
    QString DisplayName() const { return FDisplayName.isEmpty() ? Name() : FDisplayName; }
    void SetDisplayName(const QString& v) { FDisplayName = v; }
    bool UseSelectOnLookups = false;
    QStringList& SQL() { return FSQL; }
    TTableOperations DisabledOperations = 0;
    bool CanChangeIndex = true;
    int RowLimit() const { return 0; }

    // Copies another table's setup (lookup tables and the lookup edit use it).
    void AssignSetup(const TvxTable& source);
    // The master: a table owned by a data module, or the one its setup came from.
    TvxTable* MasterTable() const { return FMaster; }
    bool IsLookupChild() const { return FLookupChild; }

    // ---- events ----
    TNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforePost, AfterPost, BeforeCancel, AfterCancel,
        BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    std::function<void(TvxTable* sender, int& valid)> OnValidate;
    TNotify OnCalcFields, OnSelectChange, OnNewRecord, OnRefresh, OnSelect, OnWriteHistory;
    // Fired by the lookup edit (the sender) after its own checks passed.
    std::function<void(QObject* sender)> OnValidateLookup;
    std::function<void(TvxTable* sender, TvxField* field)> OnFieldChange;
    std::function<void(TvxTable* sender, TvxTable* lookupTable)> OnGetLookupTable;
    std::function<void(TvxTable* sender, bool& accept)> OnFilterRecord;
    std::function<void(const QString& fieldName, TvxTable* lookupTable, bool& useDefault, bool& result)>
        OnCalcLookupValue;
    std::function<void(TvxTable* sender, const TReferentialAction& action, bool& exists)> OnRelatedRecordsExists;
    std::function<void(TvxTable* sender, TvxField* definition, TField*& field)> OnCreateTField;
    // The lookup form factory of this table (the process-wide one when unset).
    TLookupFormFactory LookupForm;

    // ---- records ----
    TDataSet* DataSet() const { return FDataSet.get(); }
    // The dataset; "Dataset not assigned "<Name>"." without one.
    TDataSet* RequireDataSet() const;
    void First();
    void Next();
    void Prior();
    bool Bof() const;
    bool Eof() const;
    bool Modified() const;
    int State() const;
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    int RecNo() const;
    int RecordCount() const;
    void DisableControls();
    void EnableControls();
    // Every lookup table, then the backend's refresh, then OnRefresh.
    void Refresh();

    // ---- fields ----
    // The definition; "Field X doesn't exists (Table: Name)" when missing.
    TvxField* FieldDef(const QString& name) const;
    // A field by path ("Customer.Name" goes through the lookup of Customer);
    // a lookup that fails gives the null field.
    TField* FieldByPath(const QString& path);
    TvxNullField* NullField() const { return FNullField; }

    // ---- lookups ----
    static TvxTable* FindTable(const QString& name, bool mustExist);
    // The child table of a definition's LookupTable (made and opened on first use).
    TvxTable* GetLookupTable(TvxField* definition);
    // Positions the lookup table of the path's first part on the record its
    // key names; false when there is none.
    bool GetLookupValue(const QString& path, TvxTable*& lookupTable);
    const std::vector<TvxTable*>& LookupTables() const { return FLookupTables; }
    // A lookup form for this table, named "Lookup_" + DataModuleName and
    // holding a TvxTable named "Table", whose DataModuleName becomes ours.
    TComponent* CreateLookupForm(TComponent* owner);
    TvxTable* LookupFormTable(TComponent* form) const;

    // ---- data sources ----
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

    // ---- history and referential actions ----
    THistoryData* History() const { return FHistory.get(); }
    const std::vector<std::unique_ptr<TReferentialAction>>& PendingActions() const { return FActions; }
    int SelectedCount() const { return FSelectedCount; }
    void CountSelected();

    // ---- structure ----
    void CreateFieldsFromDefinitions();
    void DefinitionsFromFields();

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetName(const QString& name) override;

protected:
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoCalcFields();
    virtual void DoFilterRecord(bool& accept);
    virtual void DoValidate();
    virtual void DoFieldChange(TvxField* field);
    virtual void DoNewRecord();
    virtual void OpenDataSet(bool flag);
    virtual void CloseDataSet();

private:
    TvxDatabase* FDatabase = nullptr;
    TvxFields FFields;
    TvxIndexes FIndexes;
    bool FReadOnly = false;
    bool FStreamedActive = false;
    QString FIndexName;
    TvxTableOptions FOptions = 0;
    QString FFilter;
    bool FFiltered = false;
    TFilterOptions FFilterOptions = foCaseInsensitive;
    QString FLookupFilterText;
    QString FDataModuleName;
    QString FTableName;
    QString FDisplayName;
    QStringList FSQL;
    std::unique_ptr<TDataSet> FDataSet;
    std::unique_ptr<TvxDBFilter> FLookupFilter;
    std::vector<TDataSource*> FDataSources;
    std::vector<TvxTable*> FLookupTables;
    std::vector<TvxField*> FLookupDefinitions;
    std::vector<std::unique_ptr<TReferentialAction>> FActions;
    std::unique_ptr<THistoryData> FHistory;
    TvxTable* FMaster = nullptr;
    bool FLookupChild = false;
    bool FEditByTable = false;
    bool FCalcLookups = true;
    bool FInsideAction = false;
    TDataSetState FPostState = dsInactive;
    int FSelectedCount = 0;
    TvxNullField* FNullField;

    void HookDataSetEvents();
    void ApplyFilter();
    void CompileLookupFilter();
    void ClearChangedFlags();
    void RecordOldValues();
    bool WritesHistory() const;
    void BuildHistoryLines();
    void CheckHistoryEvent();
    void FreeLookupTables();
    void PrepareReferentialActions(bool forDelete);
    bool RelatedRecordsExist(TvxTable* dependent, TvxField* dependentField, const Variant& value);
    void ExecuteReferentialActions();
    void RefreshRelated();
    TvxTable* TopTable();
    // The filter text "Field=value" for a key, refusing (error box and
    // silent abort) a value the text cannot express.
    QString KeyFilter(TvxTable* dependent, TvxField* dependentField, const Variant& value);
    TField* MakeField(TvxField* definition);
};

// A data source that follows a table's dataset.
class TvxDataSource : public TDataSource
{
    LM_CLASS(TvxDataSource)
public:
    explicit TvxDataSource(TComponent* owner) : TDataSource(owner) {}
    ~TvxDataSource() override;
    TvxTable* Table() const { return FTable; }
    void SetTable(TvxTable* table);
    bool AutoInsert = false;

private:
    TvxTable* FTable = nullptr;
};
