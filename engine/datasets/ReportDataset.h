#pragma once
// Report datasets: the report's uniform view of a record source. Bands
// iterate them by name, objects read their fields, expressions resolve
// [Dataset.Field] through them and scripts call their methods.
//
// TvxrDataset answers every data operation with an error; TvxrMemDataset
// works over a memory table's text dataset, TvxrDBdataset over any dataset.

#include "engine/datasets/DataTree.h"
#include "engine/datasets/ReportInterface.h"
#include "platform/classes/Component.h"
#include "platform/values/Variant.h"

#include <QString>

#include <vector>

class TPicture;
class TStrings;
class TScriptEngine;
class TvxrMemTable;
class TvxTxtDataset;
class TField;

class TvxrDataset : public TComponent
{
    LM_CLASS(TvxrDataset)
public:
    explicit TvxrDataset(TComponent* owner);
    ~TvxrDataset() override;

    // The report the dataset is registered with (set by the report's
    // AddDataset; not owned).
    IvxrReport* Report() const { return FReport; }
    void SetReport(IvxrReport* report) { FReport = report; }

    // Run bracket: BeginReport before the page is prepared, EndReport after
    // printing. EndReport is safe to call for a dataset whose BeginReport
    // failed or never ran.
    virtual void BeginReport() {}
    virtual void EndReport() {}
    // A script global named after the dataset, of class TvxrDataset.
    virtual void DeclareScriptVariable(TScriptEngine* script);
    virtual void BindScriptVariable(TScriptEngine* script);

    // ---- the operations bands, objects and scripts call ----
    // Each move tells the report (DatasetChanged), so that variables bound
    // to the dataset follow it.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() { return GetEof(); }
    bool Bof() { return GetBof(); }
    bool NullValue(const QString& fieldName) { return GetNullValue(fieldName); }
    Variant Value(const QString& fieldName) { return GetValue(fieldName); }
    QString DisplayText(const QString& fieldName, const QString& mask) { return GetDisplayText(fieldName, mask); }
    void Insert() { DoInsert(); }
    void Edit() { DoEdit(); }
    void Delete() { DoDelete(); }
    void Post() { DoPost(); }
    void Cancel() { DoCancel(); }
    void SetValue(const QString& fieldName, const Variant& value) { DoSetValue(fieldName, value); }
    void SetFilter(const QString& filter) { DoSetFilter(filter); }
    void Sort(const QString& keyFields) { DoSort(keyFields); }
    // Passes a copy of the values to DoLocate.
    bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues);

    virtual void GetPicture(TPicture* picture, const QString& fieldName);
    virtual void GetRTF(TStrings* lines, const QString& fieldName);
    // A root node named after the dataset (image and selected index 0).
    virtual void FillTree(TvxTreeView& tree);
    virtual void ExpandTreeNode(TvxTreeView& tree, TvxTreeNode* node) {}
    virtual int GetFieldCount() { return 0; }
    virtual QString GetFieldName(int index) { return QString(); }

protected:
    virtual void DoFirst();
    virtual void DoLast();
    virtual void DoNext();
    virtual void DoPrior();
    virtual void DoInsert();
    virtual void DoEdit();
    virtual void DoDelete();
    virtual void DoPost();
    virtual void DoCancel();
    virtual void DoSort(const QString& keyFields);
    virtual void DoSetValue(const QString& fieldName, const Variant& value);
    virtual void DoSetFilter(const QString& filter);
    virtual bool DoLocate(const QString& keyFields, std::vector<Variant> keyValues);
    virtual bool GetEof();
    virtual bool GetBof();
    virtual bool GetNullValue(const QString& fieldName);
    virtual Variant GetValue(const QString& fieldName);
    virtual QString GetDisplayText(const QString& fieldName, const QString& mask);

    void NotifyReport();
    // The display text shared by the report datasets: memo fields give
    // their text; a mask formats numbers and dates; without a mask the
    // field's own display text, without a value nothing. AllIntegerKinds:
    // auto-increment and large integers are formatted too; TimeStampAsDate:
    // time stamps are formatted as dates.
    static QString MaskedDisplayText(TField* field, const QString& mask, bool allIntegerKinds, bool timeStampAsDate);

private:
    IvxrReport* FReport = nullptr;
};

// Over the text dataset of a memory table. The memory table may go away
// before the report re-creates its memory datasets: it then clears the link
// and the dataset reports "<Name>: Memory table not assigned.".
class TvxrMemDataset : public TvxrDataset
{
    LM_CLASS(TvxrMemDataset)
public:
    explicit TvxrMemDataset(TComponent* owner);
    ~TvxrMemDataset() override;

    TvxrMemTable* MemTable() const { return FMemTable; }
    void SetMemTable(TvxrMemTable* table);

    // Opens the table's text dataset.
    void BeginReport() override;
    // Closes it and removes its lines: a memory table starts every run empty.
    void EndReport() override;
    void FillTree(TvxTreeView& tree) override;
    int GetFieldCount() override;
    QString GetFieldName(int index) override;

protected:
    void DoFirst() override;
    void DoLast() override;
    void DoNext() override;
    void DoPrior() override;
    void DoInsert() override;
    void DoEdit() override;
    void DoDelete() override;
    void DoPost() override;
    void DoCancel() override;
    void DoSort(const QString& keyFields) override;
    void DoSetValue(const QString& fieldName, const Variant& value) override;
    void DoSetFilter(const QString& filter) override;
    bool DoLocate(const QString& keyFields, std::vector<Variant> keyValues) override;
    bool GetEof() override;
    bool GetBof() override;
    bool GetNullValue(const QString& fieldName) override;
    Variant GetValue(const QString& fieldName) override;
    QString GetDisplayText(const QString& fieldName, const QString& mask) override;

private:
    friend class TvxrMemTable;
    TvxrMemTable* FMemTable = nullptr;
    TvxTxtDataset& Table() const;
};

// Starts the datasets in order; when one fails, the ones already started
// are ended again and the failure passes on.
void BeginReportDatasets(const std::vector<TvxrDataset*>& datasets);
// Ends every dataset in order; one that fails does not keep the others from
// ending, and the first failure is raised afterwards.
void EndReportDatasets(const std::vector<TvxrDataset*>& datasets);

// Registers the report dataset classes with the class registry.
void RegisterReportDatasetClasses();
