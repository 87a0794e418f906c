#include "engine/datasets/ReportDataset.h"

#include "engine/datasets/DBDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Field.h"
#include "platform/script/ScriptEngine.h"
#include "platform/values/FormatSettings.h"

#include <exception>

namespace {
const QString kNotImplemented = QStringLiteral("This method in is not implemented.");
} // namespace

// ==== TvxrDataset ==============================================================================

const ClassInfo& TvxrDataset::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrDataset, TComponent>(QStringLiteral("TvxrDataset")).Build();
    return info;
}

TvxrDataset::TvxrDataset(TComponent* owner) : TComponent(owner) {}

TvxrDataset::~TvxrDataset() = default;

void TvxrDataset::DeclareScriptVariable(TScriptEngine* script)
{
    if (script)
        script->AddRegisteredVariable(Name(), QStringLiteral("TvxrDataset"));
}

void TvxrDataset::BindScriptVariable(TScriptEngine* script)
{
    if (script)
        script->SetVarToInstance(Name(), this);
}

void TvxrDataset::NotifyReport()
{
    if (FReport)
        FReport->DatasetChanged(Name());
}

void TvxrDataset::First()
{
    DoFirst();
    NotifyReport();
}

void TvxrDataset::Last()
{
    DoLast();
    NotifyReport();
}

void TvxrDataset::Next()
{
    DoNext();
    NotifyReport();
}

void TvxrDataset::Prior()
{
    DoPrior();
    NotifyReport();
}

bool TvxrDataset::Locate(const QString& keyFields, const std::vector<Variant>& keyValues)
{
    return DoLocate(keyFields, keyValues);
}

void TvxrDataset::DoFirst() { throw Exception(QStringLiteral("First not implemented.")); }
void TvxrDataset::DoLast() { throw Exception(QStringLiteral("Last not implemented.")); }
void TvxrDataset::DoNext() { throw Exception(QStringLiteral("Next not implemented.")); }
void TvxrDataset::DoPrior() { throw Exception(QStringLiteral("Prior not implemented.")); }
void TvxrDataset::DoInsert() { throw Exception(kNotImplemented); }
void TvxrDataset::DoEdit() { throw Exception(kNotImplemented); }
void TvxrDataset::DoDelete() { throw Exception(kNotImplemented); }
void TvxrDataset::DoPost() { throw Exception(kNotImplemented); }
void TvxrDataset::DoCancel() { throw Exception(kNotImplemented); }
void TvxrDataset::DoSort(const QString&) { throw Exception(kNotImplemented); }
void TvxrDataset::DoSetValue(const QString&, const Variant&) { throw Exception(kNotImplemented); }
void TvxrDataset::DoSetFilter(const QString&) { throw Exception(kNotImplemented); }
bool TvxrDataset::DoLocate(const QString&, std::vector<Variant>) { throw Exception(kNotImplemented); }
bool TvxrDataset::GetEof() { throw Exception(QStringLiteral("Eof not implemented.")); }
bool TvxrDataset::GetBof() { throw Exception(QStringLiteral("Bof not implemented.")); }
bool TvxrDataset::GetNullValue(const QString&) { throw Exception(QStringLiteral("NulValue not implemented.")); }
Variant TvxrDataset::GetValue(const QString&) { throw Exception(QStringLiteral("Value not implemented.")); }

QString TvxrDataset::GetDisplayText(const QString&, const QString&)
{
    throw Exception(QStringLiteral("DisplayText not implemented."));
}

void TvxrDataset::GetPicture(TPicture*, const QString&)
{
    throw Exception(QStringLiteral("GetPicture not implemented."));
}

void TvxrDataset::GetRTF(TStrings*, const QString&)
{
    throw Exception(QStringLiteral("GetRTF not implemented."));
}

void TvxrDataset::FillTree(TvxTreeView& tree)
{
    tree.AddRoot(Name(), 0, 0);
}

QString TvxrDataset::MaskedDisplayText(TField* field, const QString& mask, bool allIntegerKinds, bool timeStampAsDate)
{
    const TFieldType type = field->DataType();
    if (type == ftMemo || type == ftWideMemo)
        return field->AsString();
    if (mask.isEmpty())
        return field->DisplayText();
    // A field without a value prints nothing, with a mask as without one.
    if (field->IsNull())
        return QString();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return FormatFloat(mask, double(field->AsLargeInt()));
    case ftAutoInc:
    case ftLargeint:
        return allIntegerKinds ? FormatFloat(mask, double(field->AsLargeInt())) : field->DisplayText();
    case ftFloat:
    case ftCurrency:
        return FormatFloat(mask, field->AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return FormatDateTime(mask, field->AsDateTime());
    case ftTimeStamp:
        return timeStampAsDate ? FormatDateTime(mask, field->AsDateTime()) : field->DisplayText();
    default:
        return field->DisplayText();
    }
}

// ==== TvxrMemDataset ============================================================================

const ClassInfo& TvxrMemDataset::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrMemDataset, TvxrDataset>(QStringLiteral("TvxrMemDataset")).Build();
    return info;
}

TvxrMemDataset::TvxrMemDataset(TComponent* owner) : TvxrDataset(owner) {}

TvxrMemDataset::~TvxrMemDataset()
{
    SetMemTable(nullptr);
}

void TvxrMemDataset::SetMemTable(TvxrMemTable* table)
{
    if (table == FMemTable)
        return;
    if (FMemTable)
        std::erase(FMemTable->FLinkedDatasets, this);
    FMemTable = table;
    if (FMemTable)
        FMemTable->FLinkedDatasets.push_back(this);
}

TvxTxtDataset& TvxrMemDataset::Table() const
{
    if (!FMemTable)
        throw Exception(Name() + QStringLiteral(": Memory table not assigned."));
    return *FMemTable->TxtDataset();
}

void TvxrMemDataset::BeginReport()
{
    Table().Open();
}

void TvxrMemDataset::EndReport()
{
    if (!FMemTable)
        return;
    TvxTxtDataset& table = Table();
    table.Close();
    table.ClearLines();
}

void TvxrMemDataset::DoFirst() { Table().First(); }
void TvxrMemDataset::DoLast() { Table().Last(); }
void TvxrMemDataset::DoNext() { Table().Next(); }
void TvxrMemDataset::DoPrior() { Table().Prior(); }
void TvxrMemDataset::DoInsert() { Table().Insert(); }
void TvxrMemDataset::DoEdit() { Table().Edit(); }
void TvxrMemDataset::DoDelete() { Table().Delete(); }
void TvxrMemDataset::DoPost() { Table().Post(); }
void TvxrMemDataset::DoCancel() { Table().Cancel(); }
bool TvxrMemDataset::GetEof() { return Table().Eof(); }
bool TvxrMemDataset::GetBof() { return Table().Bof(); }

void TvxrMemDataset::DoSort(const QString& keyFields)
{
    Table().Sort({keyFields}, false);
}

void TvxrMemDataset::DoSetValue(const QString& fieldName, const Variant& value)
{
    Table().FieldByName(fieldName)->SetAsVariant(value);
}

void TvxrMemDataset::DoSetFilter(const QString& filter)
{
    TvxTxtDataset& table = Table();
    if (filter.isEmpty()) {
        table.SetFiltered(false);
        return;
    }
    table.SetFilter(filter);
    table.SetFiltered(true);
}

bool TvxrMemDataset::DoLocate(const QString& keyFields, std::vector<Variant> keyValues)
{
    return Table().Locate(keyFields, keyValues, loCaseInsensitive);
}

bool TvxrMemDataset::GetNullValue(const QString& fieldName)
{
    return Table().FieldByName(fieldName)->IsNull();
}

Variant TvxrMemDataset::GetValue(const QString& fieldName)
{
    return Table().FieldByName(fieldName)->AsVariant();
}

QString TvxrMemDataset::GetDisplayText(const QString& fieldName, const QString& mask)
{
    return MaskedDisplayText(Table().FieldByName(fieldName), mask, true, true);
}

void TvxrMemDataset::FillTree(TvxTreeView& tree)
{
    TvxTreeNode* root = tree.AddRoot(Name(), 0, 0);
    if (!FMemTable)
        return;
    TTxtFields* fields = FMemTable->Fields();
    for (int i = 0; i < fields->Count(); ++i)
        root->AddChild(fields->GetItem(i)->FieldName(), 1, 1);
}

int TvxrMemDataset::GetFieldCount()
{
    return FMemTable ? FMemTable->Fields()->Count() : 0;
}

QString TvxrMemDataset::GetFieldName(int index)
{
    if (!FMemTable || index < 0 || index >= FMemTable->Fields()->Count())
        return QString();
    return FMemTable->Fields()->GetItem(index)->FieldName();
}

// ==== runs ==========================================================================================

void BeginReportDatasets(const std::vector<TvxrDataset*>& datasets)
{
    for (size_t i = 0; i < datasets.size(); ++i) {
        try {
            datasets[i]->BeginReport();
        } catch (...) {
            std::vector<TvxrDataset*> started(datasets.begin(), datasets.begin() + qsizetype(i));
            try {
                EndReportDatasets(started);
            } catch (...) {
            }
            throw;
        }
    }
}

void EndReportDatasets(const std::vector<TvxrDataset*>& datasets)
{
    std::exception_ptr first;
    for (TvxrDataset* dataset : datasets) {
        try {
            dataset->EndReport();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void RegisterReportDatasetClasses()
{
    RegisterClass(TvxrDataset::StaticClassInfo());
    RegisterClass(TvxrMemDataset::StaticClassInfo());
    RegisterClass(TvxrDBdataset::StaticClassInfo());
}
