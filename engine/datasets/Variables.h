#pragma once
// Report variables (named values the author defines with the report; they
// may follow a field of a report dataset) and memory tables (named
// in-memory tables that the script fills during a run). Both are
// collections the report owns and streams.

#include "engine/datasets/ReportInterface.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/classes/Collection.h"
#include "platform/values/Variant.h"

#include <functional>
#include <memory>
#include <vector>

class TScriptEngine;
class TvxrMemDataset;

enum TvxrVariableType { itString, itInteger, itFloat, itCurrency, itDate, itTime };
const EnumInfo& VariableTypeInfo();

// Supplies a value while the variable has none.
using TOnGetVariableValue = std::function<void(TObject* sender, Variant& value)>;

class TvxrVariable : public TCollectionItem
{
    LM_CLASS(TvxrVariable)
public:
    explicit TvxrVariable(TCollection* collection = nullptr);

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    // The value: the stored value, asked from OnGetValue while empty, and a
    // stored text converted to DataType. Raises the platform's conversion
    // error for a text that does not convert.
    Variant GetValue();
    // Stores and reports the value only when its text differs from the
    // stored value's text.
    void SetValue(const Variant& value);
    // The stored value as it is, without conversion.
    const Variant& StoredValue() const { return FValue; }
    const Variant& DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const Variant& v) { FDefaultValue = v; }
    const QString& Category() const { return FCategory; }
    void SetCategory(const QString& v) { FCategory = v; }
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }
    bool Prompt() const { return FPrompt; }
    void SetPrompt(bool v) { FPrompt = v; }
    const QString& Dataset() const { return FDataset; }
    void SetDataset(const QString& v) { FDataset = v; }
    const QString& Field() const { return FField; }
    void SetField(const QString& v) { FField = v; }
    TvxrVariableType DataType() const { return FDataType; }
    void SetDataType(TvxrVariableType v) { FDataType = v; }
    const QString& LookupDataset() const { return FLookupDataset; }
    void SetLookupDataset(const QString& v) { FLookupDataset = v; }
    const QString& LookupField() const { return FLookupField; }
    void SetLookupField(const QString& v) { FLookupField = v; }
    TOnGetVariableValue OnGetValue;
    // Set on the variables the programs add themselves ("ReportFile"); not stored.
    bool Internal = false;

    QString DisplayName() const override;
    // Tells the report that the value changed.
    void Changed();
    // When bound to a dataset: takes the value of its field.
    virtual void Refresh();
    // Takes the value of the bound field (the report calls it after a move).
    void ReadFromDataset();
    void DeclareScriptVariable(TScriptEngine* script);
    void BindScriptVariable(TScriptEngine* script);
    IvxrReport* Report() const;

    void Assign(const TPersistent* source) override;

private:
    QString FName;
    Variant FValue;
    Variant FDefaultValue;
    QString FCategory;
    int FTag = 0;
    bool FPrompt = true;
    QString FDataset;
    QString FField;
    TvxrVariableType FDataType = itString;
    QString FLookupDataset;
    QString FLookupField;
};

class TvxrVariables : public TCollection
{
    LM_CLASS(TvxrVariables)
public:
    explicit TvxrVariables(TPersistent* owner = nullptr, IvxrReport* report = nullptr);

    IvxrReport* Report() const { return FReport; }
    void SetReport(IvxrReport* report) { FReport = report; }
    TvxrVariable* Add() { return static_cast<TvxrVariable*>(TCollection::Add()); }
    TvxrVariable* Items(int index) const { return CollectionItem<TvxrVariable>(*this, index); }
    // Case-insensitive; nullptr when none.
    TvxrVariable* FindVariable(const QString& name) const;
    // Raises "Can't find variable with name <name>." when none.
    TvxrVariable* VariableByName(const QString& name) const;

private:
    IvxrReport* FReport;
};

class TvxrMemTable : public TCollectionItem
{
    LM_CLASS(TvxrMemTable)
public:
    explicit TvxrMemTable(TCollection* collection = nullptr);
    ~TvxrMemTable() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    // The field definitions of the inner text dataset; the setter copies.
    TTxtFields* Fields() const { return FDataset->TxtFields(); }
    void SetFields(TTxtFields* fields);
    // The in-memory, fixed-width text dataset that holds the records.
    TvxTxtDataset* TxtDataset() const { return FDataset.get(); }

    QString DisplayName() const override;
    void Assign(const TPersistent* source) override;

private:
    friend class TvxrMemDataset;
    QString FName;
    std::unique_ptr<TvxTxtDataset> FDataset;
    std::vector<TvxrMemDataset*> FLinkedDatasets;
};

class TvxrMemTables : public TCollection
{
    LM_CLASS(TvxrMemTables)
public:
    explicit TvxrMemTables(TPersistent* owner = nullptr, IvxrReport* report = nullptr);

    IvxrReport* Report() const { return FReport; }
    void SetReport(IvxrReport* report) { FReport = report; }
    TvxrMemTable* Add() { return static_cast<TvxrMemTable*>(TCollection::Add()); }
    TvxrMemTable* Items(int index) const { return CollectionItem<TvxrMemTable>(*this, index); }
    // Case-insensitive; nullptr when none.
    TvxrMemTable* FindMemTable(const QString& name) const;

private:
    IvxrReport* FReport;
};

// The report's DatasetChanged: every variable bound to the dataset (its
// Dataset equals the name, case-insensitive) re-reads its field.
void RefreshVariablesOfDataset(const TvxrVariables& variables, const QString& datasetName);

// Registers the variable and memory table classes with the class registry.
void RegisterVariableClasses();
