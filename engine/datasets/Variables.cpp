#include "engine/datasets/Variables.h"

#include "engine/datasets/ReportDataset.h"
#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

const EnumInfo& VariableTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TvxrVariableType"),
                               {QStringLiteral("itString"), QStringLiteral("itInteger"), QStringLiteral("itFloat"),
                                QStringLiteral("itCurrency"), QStringLiteral("itDate"), QStringLiteral("itTime")});
    return info;
}

// ==== TvxrVariable =============================================================================

const ClassInfo& TvxrVariable::StaticClassInfo()
{
    using T = TvxrVariable;
    static const ClassInfo info =
        ClassBuilder<T, TCollectionItem>(QStringLiteral("TvxrVariable"))
            .String(QStringLiteral("Name"), &T::Name, &T::SetName)
            // The stored value is what is written: neither OnGetValue nor the
            // conversion to DataType runs while a report is saved.
            .VariantProp(QStringLiteral("Value"), &T::StoredValue, &T::SetValue)
            .VariantProp(QStringLiteral("DefaultValue"), &T::DefaultValue, &T::SetDefaultValue)
            .String(QStringLiteral("Category"), &T::Category, &T::SetCategory)
            .Integer(QStringLiteral("Tag"), &T::Tag, &T::SetTag, 0)
            .Boolean(QStringLiteral("Prompt"), &T::Prompt, &T::SetPrompt, true)
            .String(QStringLiteral("Dataset"), &T::Dataset, &T::SetDataset)
            .String(QStringLiteral("Field"), &T::Field, &T::SetField)
            .Enumeration(QStringLiteral("DataType"), &T::DataType, &T::SetDataType, VariableTypeInfo(), itString)
            .String(QStringLiteral("LookupDataset"), &T::LookupDataset, &T::SetLookupDataset)
            .String(QStringLiteral("LookupField"), &T::LookupField, &T::SetLookupField)
            .Build();
    return info;
}

TvxrVariable::TvxrVariable(TCollection* collection) : TCollectionItem(collection) {}

QString TvxrVariable::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

IvxrReport* TvxrVariable::Report() const
{
    const auto* variables = dynamic_cast<const TvxrVariables*>(Collection());
    return variables ? variables->Report() : nullptr;
}

Variant TvxrVariable::GetValue()
{
    if (FValue.isEmpty() && OnGetValue)
        OnGetValue(this, FValue);
    if (!FValue.isText())
        return FValue;
    const QString text = FValue.toString();
    switch (FDataType) {
    case itInteger: return Variant(StrToInt(text));
    case itFloat: return Variant(StrToFloat(text));
    case itCurrency: return Variant(StrToCurr(text));
    case itDate: return Variant::fromDate(StrToDate(text));
    case itTime: return Variant::fromDate(StrToTime(text));
    case itString: break;
    }
    return FValue;
}

void TvxrVariable::SetValue(const Variant& value)
{
    if (VarToStr(FValue) == VarToStr(value))
        return;
    FValue = value;
    Changed();
}

void TvxrVariable::Changed()
{
    if (IvxrReport* report = Report())
        report->VariableChanged(this);
}

void TvxrVariable::Refresh()
{
    if (!FDataset.isEmpty())
        ReadFromDataset();
}

void TvxrVariable::ReadFromDataset()
{
    IvxrReport* report = Report();
    if (!report)
        throw Exception(QStringLiteral("Can't find dataset with name ") + FDataset + QStringLiteral("."));
    SetValue(report->DatasetByName(FDataset)->Value(FField));
}

void TvxrVariable::DeclareScriptVariable(TScriptEngine* script)
{
    if (script)
        script->AddRegisteredVariable(FName, ClassName());
}

void TvxrVariable::BindScriptVariable(TScriptEngine* script)
{
    if (script)
        script->SetVarToInstance(FName, this);
}

void TvxrVariable::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TvxrVariable>(source)) {
        FName = other->FName;
        FValue = other->FValue;
        FDefaultValue = other->FDefaultValue;
        FCategory = other->FCategory;
        FTag = other->FTag;
        FPrompt = other->FPrompt;
        FDataset = other->FDataset;
        FField = other->FField;
        FDataType = other->FDataType;
        FLookupDataset = other->FLookupDataset;
        FLookupField = other->FLookupField;
        Internal = other->Internal;
        OnGetValue = other->OnGetValue;
        return;
    }
    TCollectionItem::Assign(source);
}

// ==== TvxrVariables ============================================================================

const ClassInfo& TvxrVariables::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrVariables, TCollection>(QStringLiteral("TvxrVariables")).Build();
    return info;
}

TvxrVariables::TvxrVariables(TPersistent* owner, IvxrReport* report)
    : TCollection(TvxrVariable::StaticClassInfo(), owner), FReport(report)
{
}

namespace {
// The item of the collection with the name, in any letter case; nullptr when none.
template <typename Collection>
auto FindNamedItem(const Collection& items, const QString& name) -> decltype(items.Items(0))
{
    for (int i = 0; i < items.Count(); ++i)
        if (items.Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return items.Items(i);
    return nullptr;
}
} // namespace

TvxrVariable* TvxrVariables::FindVariable(const QString& name) const
{
    return FindNamedItem(*this, name);
}

TvxrVariable* TvxrVariables::VariableByName(const QString& name) const
{
    TvxrVariable* variable = FindVariable(name);
    if (!variable)
        throw Exception(QStringLiteral("Can't find variable with name ") + name + QStringLiteral("."));
    return variable;
}

void RefreshVariablesOfDataset(const TvxrVariables& variables, const QString& datasetName)
{
    for (int i = 0; i < variables.Count(); ++i) {
        TvxrVariable* variable = variables.Items(i);
        if (variable->Dataset().compare(datasetName, Qt::CaseInsensitive) == 0)
            variable->ReadFromDataset();
    }
}

// ==== memory tables ==============================================================================

const ClassInfo& TvxrMemTable::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrMemTable, TCollectionItem>(QStringLiteral("TvxrMemTable"))
            .String(QStringLiteral("Name"), &TvxrMemTable::Name, &TvxrMemTable::SetName)
            .Object(QStringLiteral("Fields"), &TvxrMemTable::Fields, &TvxrMemTable::SetFields, TTxtFields::StaticClassInfo())
            .Build();
    return info;
}

TvxrMemTable::TvxrMemTable(TCollection* collection)
    : TCollectionItem(collection), FDataset(std::make_unique<TvxTxtDataset>(nullptr))
{
    FDataset->SetIsMemory(true);
    FDataset->SetFileType(tftFixed);
}

TvxrMemTable::~TvxrMemTable()
{
    // The memory datasets made for this table forget it.
    for (TvxrMemDataset* dataset : FLinkedDatasets)
        dataset->FMemTable = nullptr;
    FLinkedDatasets.clear();
}

void TvxrMemTable::SetFields(TTxtFields* fields)
{
    FDataset->SetTxtFields(fields);
}

QString TvxrMemTable::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

void TvxrMemTable::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TvxrMemTable>(source)) {
        FName = other->FName;
        SetFields(other->Fields());
        return;
    }
    TCollectionItem::Assign(source);
}

const ClassInfo& TvxrMemTables::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrMemTables, TCollection>(QStringLiteral("TvxrMemTables")).Build();
    return info;
}

TvxrMemTables::TvxrMemTables(TPersistent* owner, IvxrReport* report)
    : TCollection(TvxrMemTable::StaticClassInfo(), owner), FReport(report)
{
}

TvxrMemTable* TvxrMemTables::FindMemTable(const QString& name) const
{
    return FindNamedItem(*this, name);
}

void RegisterVariableClasses()
{
    RegisterEnumType(VariableTypeInfo());
    RegisterClass(TvxrVariable::StaticClassInfo());
    RegisterClass(TvxrVariables::StaticClassInfo());
    RegisterClass(TvxrMemTable::StaticClassInfo());
    RegisterClass(TvxrMemTables::StaticClassInfo());
    RegisterTextDataClasses();
}
