/*
 * Keeps the process-wide registries of tables, databases and table names in one static object. It
 * also implements field and index definitions and the default behaviour of the backend base class.
 * Name lookups use upper-cased keys, while a second map keeps the spelling given at registration
 * so listings can show it. Databases add themselves to the registry on construction and remove
 * themselves on destruction, and the first one activated becomes the default. The default record
 * operations forward straight to the table's dataset, and transactions throw unless a backend
 * overrides them.
 */
#include "ui/tables/TableDictionary.h"

#include "platform/dataset/DataSet.h"
#include "ui/tables/Table.h"

#include <algorithm>
#include <map>

// ---- registries ------------------------------------------------------------------------------

namespace vxtables {
// Named and Spelling always share the same keys: every insertion and erasure below touches both,
// so RegisteredTables never meets a key without a spelling.
struct TRegistries
{
    std::vector<TvxTable*> Tables;
    std::vector<TvxDatabase*> Databases;
    TvxDatabase* DefaultDatabase = nullptr;
    std::map<QString, TvxTable*> Named;   // by upper-cased name
    std::map<QString, QString> Spelling;  // upper-cased name -> name as registered
    TLookupFormFactory FormFactory;
    TReplacementValueHook ReplacementHook;
};

// A function-local static is built on first use, so tables and databases created during static
// initialization find it ready whatever the initialization order.
TRegistries& Registries()
{
    static TRegistries registries;
    return registries;
}
} // namespace vxtables

using vxtables::Registries;

// Registering "Orders" and then "ORDERS" throws, because both map to the key "ORDERS". The check
// comes before any write, so a refused call leaves both maps unchanged.
void RegisterTable(const QString& name, TvxTable* table)
{
    const QString key = name.toUpper();
    if (Registries().Named.count(key))
        throw Exception(QStringLiteral("Table %1 is already registered").arg(name));
    Registries().Named[key] = table;
    Registries().Spelling[key] = name;
}

void UnregisterTable(const QString& name)
{
    Registries().Named.erase(name.toUpper());
    Registries().Spelling.erase(name.toUpper());
}

std::vector<std::pair<QString, TvxTable*>> RegisteredTables()
{
    std::vector<std::pair<QString, TvxTable*>> list;
    // The map iterates in the order of the upper-cased keys. Names registered as "beta" and
    // "Alpha" come back as "Alpha", then "beta".
    for (const auto& [key, table] : Registries().Named)
        list.emplace_back(Registries().Spelling[key], table);
    return list;
}

TvxTable* FindRegisteredTable(const QString& name)
{
    // Upper-casing the argument makes the lookup case-insensitive, the same way the names were
    // stored.
    const auto it = Registries().Named.find(name.toUpper());
    return it == Registries().Named.end() ? nullptr : it->second;
}

const std::vector<TvxTable*>& AllTables()
{
    return Registries().Tables;
}

void AddToAllTables(TvxTable* table)
{
    Registries().Tables.push_back(table);
}

// The table is also dropped from the name maps under every name it was registered with, so a
// removed table can no longer be found by name.
void RemoveFromAllTables(TvxTable* table)
{
    auto& tables = Registries().Tables;
    tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
    auto& named = Registries().Named;
    for (auto it = named.begin(); it != named.end();) {
        if (it->second == table) {
            // Spelling is erased before Named, because erase invalidates it and with it it->first.
            Registries().Spelling.erase(it->first);
            it = named.erase(it);
        } else {
            ++it;
        }
    }
}

void SetLookupFormFactory(TLookupFormFactory factory)
{
    Registries().FormFactory = std::move(factory);
}

const TLookupFormFactory& LookupFormFactory()
{
    return Registries().FormFactory;
}

void SetReplacementValueHook(TReplacementValueHook hook)
{
    Registries().ReplacementHook = std::move(hook);
}

const TReplacementValueHook& ReplacementValueHook()
{
    return Registries().ReplacementHook;
}

// ---- TvxField ------------------------------------------------------------------------------

void TvxField::SetFieldName(const QString& name)
{
    // A display or short name equal to the old name is cleared, so the getters fall back to the
    // new name. Renaming "Qty" with DisplayName "Qty" to "Amount" shows "Amount", while a
    // DisplayName "Quantity" stays.
    if (FDisplayName == FFieldName)
        FDisplayName.clear();
    if (FShortName == FFieldName)
        FShortName.clear();
    FFieldName = name;
}

void TvxField::SetDataType(TvxDataType type)
{
    FDataType = type;
    // Integer kinds are right-justified only when they have no allowed values, so value lists keep
    // their alignment. Float and currency are always right-justified. Other types leave Alignment
    // as it was. String kinds keep their current size, but never less than 1.
    switch (type) {
    case dtWord:
    case dtShortInt:
        FSize = 2;
        if (FAllowedValues.isEmpty())
            Alignment = taRightJustify;
        break;
    case dtFloat:
        FSize = 10;
        Alignment = taRightJustify;
        break;
    case dtCurrency:
        FSize = 8;
        Alignment = taRightJustify;
        break;
    case dtString:
    case dtVarChar:
        if (FSize == 0)
            FSize = 1;
        break;
    case dtBoolean:
        FSize = 1;
        break;
    case dtDate:
    case dtTime:
    case dtMonth:
    case dtDateTime:
        FSize = 4;
        break;
    case dtMemo:
    case dtBlob:
        FSize = 8;
        break;
    case dtAutoInc:
    case dtLongInt:
        FSize = 4;
        if (FAllowedValues.isEmpty())
            Alignment = taRightJustify;
        break;
    }
}

void TvxField::SetSize(int size)
{
    // Sizes for non-string types are ignored, because SetDataType already fixed them.
    if (FDataType == dtString || FDataType == dtVarChar)
        FSize = size;
}

QString TvxField::GetDisplayName() const
{
    // A field without a name is shown as "TvxField" rather than as an empty string.
    QString name = FFieldName.isEmpty() ? QStringLiteral("TvxField") : FFieldName;
    if (FieldKind == dfkCalculated)
        name += QStringLiteral(" (calc)");
    return name;
}

// Only the definition is copied. Run-time state (Field, Changed, OldValue, OldValueSet,
// ValueBeforeEdit) is left alone, so a fresh copy stays unbound.
void TvxField::Assign(const TvxField& source)
{
    FFieldName = source.FFieldName;
    FDataType = source.FDataType;
    FSize = source.FSize;
    FDisplayName = source.FDisplayName;
    FShortName = source.FShortName;
    FAllowedValues = source.FAllowedValues;
    DisplayMask = source.DisplayMask;
    Alignment = source.Alignment;
    FieldKind = source.FieldKind;
    Flags = source.Flags;
    ReadOnly = source.ReadOnly;
    InputTypeValue = source.InputTypeValue;
    InsertValue = source.InsertValue;
    HelpContext = source.HelpContext;
    DisabledOperations = source.DisabledOperations;
    LookupTable = source.LookupTable;
    LookupKeyField = source.LookupKeyField;
    LookupResultField = source.LookupResultField;
    LookupFilter = source.LookupFilter;
    LookupFilterEx = source.LookupFilterEx;
    LookupConstraint = source.LookupConstraint;
    DefValue = source.DefValue;
    MinValue = source.MinValue;
    MaxValue = source.MaxValue;
    OnGetLookupFilter = source.OnGetLookupFilter;
}

TvxField* TvxFields::Add()
{
    FItems.push_back(std::make_unique<TvxField>());
    return FItems.back().get();
}

TvxField* TvxFields::Add(const QString& fieldName, TvxDataType dataType, int size)
{
    TvxField* field = Add();
    field->SetFieldName(fieldName);
    field->SetDataType(dataType);
    // A size of 0 keeps the size SetDataType chose. Add("Code", dtString) on a new field gets size
    // 1, and Add("Code", dtString, 20) gets size 20.
    field->SetSize(size == 0 ? field->Size() : size);
    return field;
}

void TvxFields::Delete(int index)
{
    // The index must lie in 0..Count()-1. The field is destroyed here, so pointers to it become
    // invalid.
    FItems.erase(FItems.begin() + index);
}

// With duplicate names, the first match in list order is returned.
TvxField* TvxFields::Find(const QString& fieldName) const
{
    for (const auto& item : FItems)
        if (item->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

int TvxFields::IndexOf(const TvxField* field) const
{
    // Fields are compared by identity, not by name. A field from another list gives -1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == field)
            return int(i);
    return -1;
}

void TvxFields::Assign(const TvxFields& source)
{
    // This is a deep copy. The old items are destroyed first, so pointers to them, including ones
    // held as TvxField* elsewhere, no longer refer to live objects.
    FItems.clear();
    for (const auto& item : source.FItems)
        Add()->Assign(*item);
}

void TvxIndex::Assign(const TvxIndex& source)
{
    Name = source.Name;
    Fields = source.Fields;
    Options = source.Options;
}

TvxIndex* TvxIndexes::Add(const QString& name, const QString& fields, TvxIndexOptions options)
{
    FItems.push_back(std::make_unique<TvxIndex>());
    TvxIndex* index = FItems.back().get();
    index->Name = name;
    index->Fields = fields;
    index->Options = options;
    return index;
}

TvxIndex* TvxIndexes::FindByFields(const QString& fields) const
{
    // The whole Fields text is compared, so a different order or spacing of the same columns does
    // not match.
    for (const auto& item : FItems)
        if (item->Fields.compare(fields, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

void TvxIndexes::Assign(const TvxIndexes& source)
{
    FItems.clear();
    for (const auto& item : source.FItems)
        Add()->Assign(*item);
}

// ---- TvxDatabase ----------------------------------------------------------------------------

const ClassInfo& TvxDatabase::StaticClassInfo()
{
    // The class description is built once, on first call, and then shared.
    static const ClassInfo info = ClassBuilder<TvxDatabase, TComponent>(QStringLiteral("TvxDatabase")).Build();
    return info;
}

TvxDatabase::TvxDatabase(TComponent* owner) : TComponent(owner)
{
    // The constructor and destructor keep Databases listing exactly the live database objects.
    Registries().Databases.push_back(this);
}

TvxDatabase::~TvxDatabase()
{
    auto& list = Registries().Databases;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The default is cleared here so DefaultDatabase does not go on returning this destroyed
    // object. A later SetActive on another database can then become the default.
    if (Registries().DefaultDatabase == this)
        Registries().DefaultDatabase = nullptr;
}

TvxDatabase* TvxDatabase::DefaultDatabase()
{
    return Registries().DefaultDatabase;
}

const std::vector<TvxDatabase*>& TvxDatabase::Databases()
{
    return Registries().Databases;
}

// The argument is ignored: activating or deactivating a database both make it the default when
// none is set. Overrides must call this base version to keep that behaviour.
void TvxDatabase::SetActive(bool)
{
    if (!Registries().DefaultDatabase)
        Registries().DefaultDatabase = this;
}

void TvxDatabase::OpenTable(TvxTable* table)
{
    table->DataSet()->Open();
}

void TvxDatabase::AppendRecord(TvxTable* table)
{
    table->DataSet()->Append();
}

void TvxDatabase::InsertRecord(TvxTable* table)
{
    table->DataSet()->Insert();
}

void TvxDatabase::EditRecord(TvxTable* table)
{
    table->DataSet()->Edit();
}

void TvxDatabase::DeleteRecord(TvxTable* table)
{
    table->DataSet()->Delete();
}

void TvxDatabase::PostRecord(TvxTable* table)
{
    table->DataSet()->Post();
}

void TvxDatabase::CancelRecord(TvxTable* table)
{
    table->DataSet()->Cancel();
}

// The dataset is closed, and the definitions are either cleared (roOpenWithoutStruct) or turned
// into dataset fields. After reopening, an empty definition list is rebuilt from the fields the
// dataset reports. This is how a table opened without a structure gets its definitions.
void TvxDatabase::RefreshStructure(TvxTable* table)
{
    TDataSet* dataSet = table->DataSet();
    dataSet->Close();
    if (table->Options() & roOpenWithoutStruct) {
        table->vxFields().Clear();
        table->vxIndexes().Clear();
    } else {
        table->CreateFieldsFromDefinitions();
    }
    dataSet->Open();
    if (table->vxFields().Count() == 0 && dataSet->FieldCount() > 0)
        table->DefinitionsFromFields();
}

bool TvxDatabase::TableExistsFor(TvxTable* table)
{
    return TableExists(table->TableName());
}

void TvxDatabase::StartTransaction()
{
    // Transactions are unavailable unless a backend overrides these three methods. The message
    // names the concrete class.
    throw Exception(QStringLiteral("StartTransaction not supported on ") + ClassName());
}

void TvxDatabase::Commit()
{
    throw Exception(QStringLiteral("Commit not supported on ") + ClassName());
}

void TvxDatabase::Rollback()
{
    throw Exception(QStringLiteral("Rollback not supported on ") + ClassName());
}

// For example, a boolean true gives '1', the string abc gives 'abc', a date gives its text in
// double quotes, and numbers and other types give plain value text.
void TvxDatabase::QuoteValue(const Variant& value, TvxDataType dataType, QString& text)
{
    switch (dataType) {
    case dtBoolean:
        text = value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
        break;
    case dtString:
    case dtVarChar:
        text = u'\'' + value.toString() + u'\'';
        break;
    case dtDate:
    case dtTime:
    case dtMonth:
    case dtDateTime:
        text = u'"' + value.toString() + u'"';
        break;
    default:
        text = value.toString();
        break;
    }
}

int TvxDatabase::GetRecordCount(TvxTable* table)
{
    return table->DataSet()->RecordCount();
}

int TvxDatabase::GetRecNo(TvxTable* table)
{
    return table->DataSet()->RecNo();
}

void TvxDatabase::SetRecNo(TvxTable* table, int recNo)
{
    table->DataSet()->SetRecNo(recNo);
}

QString TvxDatabase::GetInsertSQL(TvxTable* table)
{
    QStringList names;
    for (const auto& field : table->vxFields())
        names << field->FieldName();
    // Every definition is listed, whatever its kind. Fields ID and Name of table T give "INSERT
    // INTO T (ID, Name) VALUES (:ID, :Name)".
    return QStringLiteral("INSERT INTO ") + table->TableName() + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (:") + names.join(QStringLiteral(", :")) + QStringLiteral(")");
}

QString TvxDatabase::GetTopClause(TvxTable* table)
{
    // A RowLimit of 50 gives "TOP 50". A RowLimit of 0 gives an empty clause, meaning no limit.
    return table->RowLimit() != 0 ? QStringLiteral("TOP ") + QString::number(table->RowLimit()) : QString();
}

bool DataTypeOfFieldType(TFieldType type, bool autoIncrement, TvxDataType& dataType)
{
    // The autoIncrement flag matters only for ftInteger and ftLargeint. All character types map to
    // dtVarChar, never dtString. On a false return, dataType is left unchanged.
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: case ftFixedWideChar:
        dataType = dtVarChar; return true;
    case ftSmallint: dataType = dtShortInt; return true;
    case ftInteger: case ftLargeint: dataType = autoIncrement ? dtAutoInc : dtLongInt; return true;
    case ftWord: dataType = dtWord; return true;
    case ftBoolean: dataType = dtBoolean; return true;
    case ftFloat: dataType = dtFloat; return true;
    case ftCurrency: case ftBCD: case ftFMTBcd: dataType = dtCurrency; return true;
    case ftDate: dataType = dtDate; return true;
    case ftTime: dataType = dtTime; return true;
    case ftDateTime: case ftTimeStamp: dataType = dtDateTime; return true;
    case ftAutoInc: dataType = dtAutoInc; return true;
    case ftBlob: case ftGraphic: dataType = dtBlob; return true;
    case ftMemo: case ftWideMemo: case ftFmtMemo: dataType = dtMemo; return true;
    default: return false;
    }
}
