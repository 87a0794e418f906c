/*
 * Implements TvxTable, a component that drives a backend dataset created by its TvxDatabase
 * according to field and index definitions. Opening creates the dataset, makes one dataset field
 * per definition, routes the dataset's events to the table's Do* handlers and applies the filters.
 * Record operations go through the database, whose dataset events reach those handlers for
 * permissions, validation, history and referential actions. Lookup definitions are resolved
 * through private read-only copies of registered tables, owned by the table, kept in FLookupTables
 * and read in DoCalcFields. Before-delete and before-post queue actions on dependent registered
 * tables, after-delete and after-post run them, and tables sharing a master refresh each other
 * after changes.
 */
#include "ui/tables/Table.h"

#include "engine/base/Log.h"
#include "engine/base/MessageBox.h"
#include "engine/base/StrUtils.h"
#include "engine/textdata/FilterParser.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <algorithm>

// Registry helpers of TableDictionary.cpp.
TvxTable* FindRegisteredTable(const QString& name);
void AddToAllTables(TvxTable* table);
void RemoveFromAllTables(TvxTable* table);

namespace vxtables {
// The name CountSelected looks up; FieldDef throws for a table without a definition of this name.
const QString kSelectField = QStringLiteral("Selekt");

// Null equals only null; other values compare by their string form, so integer 5 and string "5"
// are the same value.
bool SameValue(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

QString HistoryText(const Variant& value)
{
    // Null and empty values are written as <null> so they stay visible in history lines, and CR LF
    // pairs become the text #13#10 so a value never breaks its line.
    if (value.isNull() || value.isEmpty())
        return QStringLiteral("<null>");
    QString text = value.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("#13#10"));
    return text;
}

// Saves a table's filter and restores it (referential checks filter the
// registered tables for a moment).
class TFilterState
{
public:
    // The constructor captures the filter, the filtered flag and the options; the destructor
    // closes the table before restoring them, so the table ends closed and its next Open uses the
    // restored filter.
    explicit TFilterState(TvxTable* table)
        : FTable(table), FFilter(table->Filter()), FFiltered(table->Filtered()), FOptions(table->FilterOptions())
    {
    }
    ~TFilterState()
    {
        // Errors while restoring are swallowed because this destructor can run while an exception
        // is unwinding, and a throw there would terminate.
        try {
            FTable->Close();
            FTable->SetFilterOptions(FOptions);
            FTable->SetFilter(FFilter);
            FTable->SetFiltered(FFiltered);
        } catch (...) {
        }
    }

private:
    TvxTable* FTable;
    QString FFilter;
    bool FFiltered;
    TFilterOptions FOptions;
};
} // namespace vxtables

using namespace vxtables;

const ClassInfo& TvxTable::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxTable, TComponent>(QStringLiteral("TvxTable")).Build();
    return info;
}

const ClassInfo& TvxDataModule::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxDataModule, TComponent>(QStringLiteral("TvxDataModule")).Build();
    return info;
}

const ClassInfo& TvxDataSource::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxDataSource, TDataSource>(QStringLiteral("TvxDataSource")).Build();
    return info;
}

// The null field is owned by the table and is what FieldByPath returns for unresolved paths;
// AddToAllTables puts the table in the list that RefreshRelated walks.
TvxTable::TvxTable(TComponent* owner) : TComponent(owner), FNullField(new TvxNullField(this))
{
    AddToAllTables(this);
}

TvxTable::~TvxTable()
{
    RemoveFromAllTables(this);
    for (TDataSource* source : FDataSources)
        if (auto* vx = dynamic_cast<TvxDataSource*>(source))
            vx->SetTable(nullptr);
    // Closing can run dataset events and close lookup copies; failures are ignored so that
    // destruction finishes, and then the dataset is freed.
    try {
        CloseDataSet();
    } catch (...) {
    }
    FDataSet.reset();
}

// ---- setup ------------------------------------------------------------------------------------

void TvxTable::SetDatabase(TvxDatabase* database)
{
    // Free notification links the table to the database's lifetime: Notification clears FDatabase
    // when the database is removed.
    if (FDatabase == database)
        return;
    if (FDatabase)
        FDatabase->RemoveFreeNotification(this);
    FDatabase = database;
    if (FDatabase)
        FDatabase->FreeNotification(this);
}

// Without an assigned database the default one is used; with neither, every method that needs the
// database throws.
TvxDatabase* TvxTable::GetDatabase() const
{
    if (FDatabase)
        return FDatabase;
    if (TvxDatabase* database = TvxDatabase::DefaultDatabase())
        return database;
    throw Exception(QStringLiteral("No database assigned"));
}

bool TvxTable::Active() const
{
    return FDataSet && FDataSet->Active();
}

void TvxTable::SetActive(bool value)
{
    // While loading, only the streamed value is kept, and Loaded opens the table once all
    // properties are set.
    if (HasState(csLoading)) {
        FStreamedActive = value;
        return;
    }
    if (value == Active())
        return;
    if (value)
        OpenDataSet(true);
    else
        CloseDataSet();
}

// The table is closed before its definitions are replaced, so its fields are rebuilt from the new
// ones on the next open.
void TvxTable::SetvxFields(const TvxFields& fields)
{
    Close();
    FFields.Assign(fields);
}

void TvxTable::SetvxIndexes(const TvxIndexes& indexes)
{
    Close();
    FIndexes.Assign(indexes);
}

void TvxTable::SetIndexName(const QString& name)
{
    if (FIndexName == name)
        return;
    FIndexName = name;
    // An open table has the backend apply the index at once; a closed table only stores the name.
    if (Active())
        GetDatabase()->ApplyIndex(this);
}

void TvxTable::SetFilter(const QString& text)
{
    FFilter = text;
    // New filter text is applied at once only on an open, filtered table; otherwise it waits for
    // SetFiltered or the first open.
    if (Active() && FFiltered)
        ApplyFilter();
}

void TvxTable::SetFiltered(bool value)
{
    // The flag is stored even on a closed table, and OpenDataSet applies the filter when it
    // creates the dataset.
    FFiltered = value;
    if (!Active())
        return;
    if (value)
        ApplyFilter();
    else
        GetDatabase()->RemoveFilter(this);
    // The dataset's own flag follows, so DoFilterRecord, and with it the lookup filter, runs only
    // while the table is filtered.
    FDataSet->SetFiltered(value);
}

void TvxTable::SetLookupFilterText(const QString& text)
{
    FLookupFilterText = text;
    if (Active() && FFiltered)
        ApplyFilter();
}

void TvxTable::SetTableName(const QString& name)
{
    if (FTableName == name)
        return;
    // The lookup copies were built for the old name's definitions, so they are freed and the table
    // is closed before the name changes.
    FreeLookupTables();
    Close();
    FTableName = name;
}

void TvxTable::SetName(const QString& name)
{
    // A display name equal to the old name counts as not set and is cleared, so a stale copy of
    // the old name is not kept.
    if (FDisplayName == Name())
        FDisplayName.clear();
    TComponent::SetName(name);
}

// Copies setup and handlers only, never the dataset, the filter, data sources or lookup copies; a
// table that already has a database keeps it.
void TvxTable::AssignSetup(const TvxTable& source)
{
    FFields.Assign(source.FFields);
    FIndexes.Assign(source.FIndexes);
    FIndexName = source.FIndexName;
    FDataModuleName = source.DataModuleName();
    FTableName = source.FTableName;
    FDisplayName = source.DisplayName();
    DisabledOperations = source.DisabledOperations;
    FOptions = source.FOptions;
    LookupForm = source.LookupForm;
    FSQL = source.FSQL;
    UseSelectOnLookups = source.UseSelectOnLookups;
    OnSelect = source.OnSelect;
    OnCalcFields = source.OnCalcFields;
    OnWriteHistory = source.OnWriteHistory;
    OnCreateTField = source.OnCreateTField;
    if (!FDatabase)
        SetDatabase(source.FDatabase);
    // A source owned by a data module is itself the master, while a copy of a copy inherits its
    // source's master, so all copies of one registered table share one FMaster.
    const bool sourceIsMaster = source.Owner() && dynamic_cast<TvxDataModule*>(source.Owner());
    FMaster = sourceIsMaster ? const_cast<TvxTable*>(&source) : source.FMaster;
}

void TvxTable::Loaded()
{
    TComponent::Loaded();
    // A table placed on a data module is its own master; RefreshRelated uses this to find the
    // copies of that table.
    if (Owner() && dynamic_cast<TvxDataModule*>(Owner()))
        FMaster = this;
    if (FStreamedActive)
        SetActive(true);
}

void TvxTable::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    // Clearing the pointer keeps GetDatabase from returning a freed database; the table then falls
    // back to the default database.
    if (component == FDatabase)
        FDatabase = nullptr;
    if (auto* source = dynamic_cast<TDataSource*>(component))
        RemoveDataSource(source);
}

// ---- records ----------------------------------------------------------------------------------

TDataSet* TvxTable::RequireDataSet() const
{
    // Record methods throw this instead of using a null dataset when the table was never opened or
    // has been closed.
    if (!FDataSet)
        throw Exception(QStringLiteral("Dataset not assigned \"") + Name() + QStringLiteral("\"."));
    return FDataSet.get();
}

void TvxTable::First() { RequireDataSet()->First(); }
void TvxTable::Next() { RequireDataSet()->Next(); }
void TvxTable::Prior() { RequireDataSet()->Prior(); }
bool TvxTable::Bof() const { return RequireDataSet()->Bof(); }
bool TvxTable::Eof() const { return RequireDataSet()->Eof(); }
bool TvxTable::Modified() const { return RequireDataSet()->Modified(); }
int TvxTable::State() const { return RequireDataSet()->State(); }
void TvxTable::DisableControls() { RequireDataSet()->DisableControls(); }
void TvxTable::EnableControls() { RequireDataSet()->EnableControls(); }

void TvxTable::Edit()
{
    RequireDataSet();
    // FEditByTable marks an edit started here; Post and Cancel clear it, so only a post that
    // reaches DoBeforePost without going through Post asks the user first. A failed EditRecord
    // clears it again.
    FEditByTable = true;
    try {
        GetDatabase()->EditRecord(this);
    } catch (...) {
        FEditByTable = false;
        throw;
    }
}

void TvxTable::Append()
{
    RequireDataSet();
    GetDatabase()->AppendRecord(this);
}

void TvxTable::Insert()
{
    RequireDataSet();
    GetDatabase()->InsertRecord(this);
}

void TvxTable::Post()
{
    RequireDataSet();
    // Cleared before posting, so a post made through this method never raises the save question in
    // DoBeforePost.
    FEditByTable = false;
    try {
        GetDatabase()->PostRecord(this);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (!GetDatabase()->HandlePostError(this, e))
            throw;
    }
}

void TvxTable::Cancel()
{
    RequireDataSet();
    FEditByTable = false;
    GetDatabase()->CancelRecord(this);
}

void TvxTable::Delete()
{
    RequireDataSet();
    GetDatabase()->DeleteRecord(this);
}

int TvxTable::RecNo() const
{
    // Returns -1 on a closed table, whereas RecordCount asks the database either way.
    return Active() ? GetDatabase()->GetRecNo(const_cast<TvxTable*>(this)) : -1;
}

int TvxTable::RecordCount() const
{
    return GetDatabase()->GetRecordCount(const_cast<TvxTable*>(this));
}

void TvxTable::Refresh()
{
    // Active lookup copies are refreshed first, so lookup values calculated after the table
    // refresh read current data.
    for (TvxTable* lookup : FLookupTables)
        if (lookup->Active())
            lookup->Refresh();
    GetDatabase()->RefreshTable(this);
    if (OnRefresh)
        OnRefresh(this);
}

// ---- fields --------------------------------------------------------------------------------------

TvxField* TvxTable::FieldDef(const QString& name) const
{
    if (TvxField* definition = FFields.Find(name))
        return definition;
    throw Exception(QStringLiteral("Field ") + name + QStringLiteral(" doesn't exists (Table: ") + Name() +
                    QStringLiteral(")"));
}

TField* TvxTable::FieldByPath(const QString& path)
{
    const int dot = path.indexOf(u'.');
    if (dot < 0) {
        TvxField* definition = FieldDef(path);
        // A definition without a dataset field, on a closed table or of a type MakeField cannot
        // map, reads as the null field rather than nullptr.
        return definition->Field ? definition->Field : FNullField;
    }
    TvxTable* lookupTable = nullptr;
    // For "Customer.NAME", the record for the definition Customer is located in its lookup copy
    // and NAME is resolved there; deeper paths recurse table by table, and a missing record gives
    // the null field.
    if (!GetLookupValue(path, lookupTable) || !lookupTable)
        return FNullField;
    return lookupTable->FieldByPath(path.mid(dot + 1));
}

// ---- opening ------------------------------------------------------------------------------------

void TvxTable::OpenDataSet(bool flag)
{
    TvxDatabase* database = GetDatabase();
    // With roOpenWithoutStruct the definitions are dropped, so they are rebuilt from the backend's
    // fields after OpenTable.
    if (FOptions & roOpenWithoutStruct) {
        FFields.Clear();
        FIndexes.Clear();
    }
    // The dataset and its fields are built once; later opens reuse them until CloseDataSet frees
    // the dataset.
    if (!FDataSet) {
        FDataSet = database->CreateDataSet(this);
        // A table with SQL is prepared as a query, and its lines are logged joined into one;
        // otherwise it is prepared as a table with flag passed on, which GetLookupTable sets to
        // !UseSelectOnLookups.
        if (!FSQL.isEmpty()) {
            GetLog().Log(QStringLiteral("SQL"), FSQL.join(u' '));
            database->PrepareQuery(this);
        } else {
            database->PrepareTable(this, flag);
        }
        FDataSet->SetName(QStringLiteral("Dataset_") + Name());
        // The lookup filter is created on the new dataset and compiled before the fields are built
        // and the events hooked.
        FLookupFilter = std::make_unique<TvxDBFilter>(FDataSet.get());
        CompileLookupFilter();
        CreateFieldsFromDefinitions();
        HookDataSetEvents();
        if (FFiltered)
            ApplyFilter();
    }
    database->OpenTable(this);
    // Definitions are taken from the dataset only when none were given and the backend produced
    // fields.
    if (FFields.Count() == 0 && FDataSet->FieldCount() > 0)
        DefinitionsFromFields();
    if (UseSelectField)
        CountSelected();
}

void TvxTable::CloseDataSet()
{
    // The lookup copies' datasets are closed but not freed, and this happens even when this table
    // has no dataset.
    for (TvxTable* lookup : FLookupTables)
        if (lookup->FDataSet)
            lookup->FDataSet->Close();
    if (!FDataSet)
        return;
    FDataSet->Close();
    // The fields were created with the dataset as owner, so the definitions drop their field
    // pointers before the dataset is freed.
    for (const auto& definition : FFields)
        definition->Field = nullptr;
    FLookupFilter.reset();
    FDataSet.reset();
}

void TvxTable::HookDataSetEvents()
{
    TDataSet* ds = FDataSet.get();
    // Each dataset event goes to a Do* method that applies the table's own rules around its public
    // event; the lambdas capture this, and the destructor frees the dataset.
    ds->BeforeOpen = [this](TDataSet*) { DoBeforeOpen(); };
    ds->AfterOpen = [this](TDataSet*) { DoAfterOpen(); };
    ds->BeforeClose = [this](TDataSet*) { DoBeforeClose(); };
    ds->AfterClose = [this](TDataSet*) { DoAfterClose(); };
    ds->BeforePost = [this](TDataSet*) { DoBeforePost(); };
    ds->AfterPost = [this](TDataSet*) { DoAfterPost(); };
    ds->BeforeCancel = [this](TDataSet*) { DoBeforeCancel(); };
    ds->AfterCancel = [this](TDataSet*) { DoAfterCancel(); };
    ds->BeforeEdit = [this](TDataSet*) { DoBeforeEdit(); };
    ds->AfterEdit = [this](TDataSet*) { DoAfterEdit(); };
    ds->BeforeInsert = [this](TDataSet*) { DoBeforeInsert(); };
    ds->AfterInsert = [this](TDataSet*) { DoAfterInsert(); };
    ds->BeforeDelete = [this](TDataSet*) { DoBeforeDelete(); };
    ds->AfterDelete = [this](TDataSet*) { DoAfterDelete(); };
    ds->BeforeScroll = [this](TDataSet*) { DoBeforeScroll(); };
    ds->AfterScroll = [this](TDataSet*) { DoAfterScroll(); };
    ds->OnCalcFields = [this](TDataSet*) { DoCalcFields(); };
    ds->OnFilterRecord = [this](TDataSet*, bool& accept) { DoFilterRecord(accept); };
    ds->OnNewRecord = [this](TDataSet*) { DoNewRecord(); };
}

TField* TvxTable::MakeField(TvxField* definition)
{
    TField* field = nullptr;
    // Three sources are tried in order: OnCreateTField, then the database's CreateField, then the
    // built-in mapping by data type; the first non-null field wins.
    if (OnCreateTField)
        OnCreateTField(this, definition, field);
    if (!field)
        field = GetDatabase()->CreateField(this, definition);
    if (field)
        return field;
    TDataSet* owner = FDataSet.get();
    // Float and currency fields without a DisplayMask use this mask for both display and edit.
    const QString defaultMask = QStringLiteral("#,##0.00##;-#,##0.00##;0.00");
    switch (definition->DataType()) {
    case dtBoolean: return new TBooleanField(owner);
    case dtAutoInc: return new TAutoIncField(owner);
    case dtWord: return new TvxWordField(owner);
    case dtShortInt: return new TvxSmallIntField(owner);
    case dtLongInt: return new TvxIntegerField(owner);
    case dtFloat:
    case dtCurrency: {
        TvxFloatField* f = definition->DataType() == dtFloat ? new TvxFloatField(owner) : new TvxCurrencyField(owner);
        const QString mask = definition->DisplayMask.isEmpty() ? defaultMask : definition->DisplayMask;
        f->SetDisplayFormat(mask);
        f->SetEditFormat(mask);
        return f;
    }
    case dtString:
    case dtVarChar: {
        auto* f = new TvxStringField(owner);
        f->SetSize(definition->Size());
        return f;
    }
    case dtDate:
    // Month values are held in a date field.
    case dtMonth: return new TvxDateField(owner);
    case dtTime: return new TvxTimeField(owner);
    case dtDateTime: return new TvxDateTimeField(owner);
    case dtMemo:
        // Memo definitions with check or radio input become string fields of 100 characters, so
        // TvxStringField's radio captions apply to them.
        if (definition->InputType() == etCheck || definition->InputType() == etRadio) {
            auto* f = new TvxStringField(owner);
            f->SetSize(100);
            return f;
        }
        return new TMemoField(owner);
    case dtBlob: return new TBlobField(owner);
    }
    // An unmapped data type yields no field; the caller skips the definition, which then reads as
    // the null field.
    return nullptr;
}

void TvxTable::CreateFieldsFromDefinitions()
{
    TDataSet* ds = RequireDataSet();
    // Fields are deleted from the last one, and the loop relies on each delete removing the field
    // from the dataset's list.
    while (ds->FieldCount() > 0)
        delete ds->Fields()[ds->FieldCount() - 1];
    FLookupDefinitions.clear();
    for (int i = 0; i < FFields.Count(); ++i) {
        TvxField* definition = FFields[i];
        definition->Field = nullptr;
        // Lookup definitions are named "Source.Target": Source is this table's definition that
        // holds the key, and Target is a field of the lookup copy.
        if (definition->FieldKind == dfkLookup) {
            const QString path = definition->FieldName();
            const int dot = path.indexOf(u'.');
            TvxField* source = dot > 0 ? FFields.Find(path.left(dot)) : nullptr;
            TvxTable* lookupTable = source ? GetLookupTable(source) : nullptr;
            const QString targetName = path.mid(dot + 1);
            TvxField* target = nullptr;
            if (lookupTable) {
                const int innerDot = targetName.indexOf(u'.');
                // A deeper target that the copy does not define yet is added to the copy as a
                // lookup definition, so the Find below finds it.
                if (innerDot > 0 && !lookupTable->vxFields().Find(targetName)) {
                    TvxField* nested = lookupTable->vxFields().Add();
                    nested->SetFieldName(targetName);
                    nested->FieldKind = dfkLookup;
                }
                target = lookupTable->vxFields().Find(targetName);
            }
            // A definition without a source before the dot, or whose target is missing on the
            // copy, is deleted, and i steps back so the definition that moved into slot i is not
            // skipped.
            if (!target) {
                FFields.Delete(i--);
                continue;
            }
            // The lookup takes type, size and input rules from its target, and an auto-increment
            // target becomes a long integer because the lookup field is calculated.
            definition->SetDataType(target->DataType() == dtAutoInc ? dtLongInt : target->DataType());
            definition->SetSize(target->Size());
            definition->Alignment = target->Alignment;
            definition->AllowedValues() = target->AllowedValues();
            definition->Flags = target->Flags;
            definition->InputTypeValue = target->InputType();
            definition->HelpContext = target->HelpContext;
            const QString sourceName = source->DisplayName();
            // With source "Orders|Customer" and target "Name" the display name is "Orders|Name";
            // with source "Customer" it is "Customer.Name".
            const int bar = sourceName.lastIndexOf(u'|');
            definition->SetDisplayName(bar >= 0 ? QString(sourceName.left(bar + 1) + target->DisplayName())
                                                : QString(sourceName + u'.' + target->DisplayName()));
            definition->SetShortName(source->ShortName() + u'.' + target->ShortName());
            definition->LookupKeyField = source->LookupKeyField;
            definition->LookupResultField = target->FieldName();
        }
        TField* field = MakeField(definition);
        if (!field)
            continue;
        if (auto* link = dynamic_cast<IFieldDefLink*>(field))
            link->SetFieldDef(definition);
        // Data fields mark their definition Changed on any change, and RecordOldValues,
        // PrepareReferentialActions and DoBeforePost read this flag.
        field->OnChange = [this, definition](TField*) {
            if (definition->FieldKind == dfkData)
                definition->Changed = true;
            DoFieldChange(definition);
        };
        if (definition->FieldKind == dfkLookup) {
            // Lookup and calculated definitions both become calculated dataset fields, but only
            // lookups are listed for DoCalcFields to fill.
            field->SetFieldKind(fkCalculated);
            FLookupDefinitions.push_back(definition);
        } else if (definition->FieldKind == dfkCalculated) {
            field->SetFieldKind(fkCalculated);
        }
        field->SetFieldName(definition->FieldName());
        field->SetDisplayLabel(StripAmpersands(definition->DisplayName()));
        field->SetDataSet(ds);
        field->SetAlignment(definition->Alignment);
        definition->Field = field;
    }
}

void TvxTable::DefinitionsFromFields()
{
    for (TField* field : RequireDataSet()->Fields()) {
        const QString name = field->FieldName();
        const int underscore = name.indexOf(u'_');
        TvxField* definition = nullptr;
        if (underscore > 0) {
            TvxTable* registered = FindRegisteredTable(name.left(underscore));
            // A backend field named like "Customers_NAME" takes the NAME definition of the
            // registered table Customers, keeping its own full name.
            TvxField* source = registered ? registered->vxFields().Find(name.mid(underscore + 1)) : nullptr;
            if (source) {
                definition = FFields.Add();
                definition->Assign(*source);
                definition->SetFieldName(name);
                field->SetDisplayLabel(StripAmpersands(source->DisplayName()));
            }
        }
        if (!definition) {
            TvxDataType type;
            // Fields whose type has no definition type are skipped and get no definition; string
            // types keep their size, and others get 0.
            if (!DataTypeOfFieldType(field->DataType(), field->DataType() == ftAutoInc, type))
                continue;
            definition = FFields.Add(name, type, IsStringFieldType(field->DataType()) ? field->Size() : 0);
        }
        definition->Field = field;
        if (auto* link = dynamic_cast<IFieldDefLink*>(field))
            link->SetFieldDef(definition);
    }
}

// ---- filters ------------------------------------------------------------------------------------------

void TvxTable::CompileLookupFilter()
{
    if (!FLookupFilter)
        return;
    // The options are set even with empty text; an empty filter is not compiled, and
    // DoFilterRecord ignores it.
    FLookupFilter->SetOptions(FFilterOptions);
    FLookupFilter->SetFilterText(FLookupFilterText);
    if (!FLookupFilterText.isEmpty())
        FLookupFilter->Compile();
}

void TvxTable::ApplyFilter()
{
    if (!FFiltered || !FDataSet)
        return;
    // The backend filter comes first; the lookup filter is compiled after it and, when not empty,
    // turns on the dataset's record filtering so DoFilterRecord applies it.
    GetDatabase()->ApplyFilter(this, FFilter, FFilterOptions);
    CompileLookupFilter();
    if (!FLookupFilterText.isEmpty())
        FDataSet->SetFiltered(true);
}

void TvxTable::DoFilterRecord(bool& accept)
{
    // The backend's verdict comes in; the lookup filter narrows it.
    if (accept && !FLookupFilterText.isEmpty() && FLookupFilter)
        accept = FLookupFilter->AcceptRecord();
    // OnFilterRecord sees the combined verdict and may change it either way.
    if (OnFilterRecord)
        OnFilterRecord(this, accept);
}

// ---- lookups --------------------------------------------------------------------------------------------

TvxTable* TvxTable::FindTable(const QString& name, bool mustExist)
{
    // With mustExist false, an unknown name gives nullptr instead of an exception.
    TvxTable* table = FindRegisteredTable(name);
    if (!table && mustExist)
        throw Exception(QStringLiteral("FindTable: Can't find table with name \"") + name + u'"');
    return table;
}

TvxTable* TvxTable::GetLookupTable(TvxField* definition)
{
    // There is one copy per lookup table name, matched case-insensitively, so all definitions that
    // look into one table share a copy and its current record.
    for (TvxTable* table : FLookupTables)
        if (table->Name().compare(definition->LookupTable, Qt::CaseInsensitive) == 0)
            return table;
    TvxTable* source = FindTable(definition->LookupTable, true);
    // The copy is owned by this table, takes the registered table's setup and is read-only;
    // FLookupChild lets TopTable climb from it to this table.
    auto* table = new TvxTable(this);
    table->SetName(definition->LookupTable);
    table->AssignSetup(*source);
    if (FOptions & roKeepSync)
        table->FOptions |= roKeepSync;
    table->FLookupChild = true;
    table->SetReadOnly(true);
    FLookupTables.push_back(table);
    // OnGetLookupTable runs before the copy opens, while its setup can still change.
    if (OnGetLookupTable)
        OnGetLookupTable(this, table);
    // When an index covers the key field, the copy uses it before opening.
    if (TvxIndex* index = table->FIndexes.FindByFields(definition->LookupKeyField))
        table->FIndexName = index->Name;
    table->OpenDataSet(!UseSelectOnLookups);
    return table;
}

bool TvxTable::GetLookupValue(const QString& path, TvxTable*& lookupTable)
{
    const int dot = path.indexOf(u'.');
    // Only the part before the first dot picks the definition; the caller resolves the rest of the
    // path in the lookup copy.
    TvxField* definition = FieldDef(dot < 0 ? path : path.left(dot));
    lookupTable = GetLookupTable(definition);
    QString lookupFilter = definition->LookupFilter;
    bool filterChanged = false;
    // A filter changed by OnGetLookupFilter, or a new extra filter on the shared copy, makes the
    // copy's current record unusable, so a fresh locate is forced.
    if (definition->OnGetLookupFilter) {
        const QString before = lookupFilter;
        definition->OnGetLookupFilter(definition, lookupFilter);
        filterChanged = before != lookupFilter;
    }
    if (lookupTable->FLookupFilterText != definition->LookupFilterEx) {
        lookupTable->SetLookupFilterText(definition->LookupFilterEx);
        filterChanged = true;
    }
    // A non-empty extra filter turns filtering on, but an empty one never turns it off.
    if (!definition->LookupFilterEx.isEmpty() && !lookupTable->Filtered())
        lookupTable->SetFiltered(true);
    if (!lookupTable->Active())
        lookupTable->Open();
    // The handler decides the result unless it sets useDefault, in which case the normal locate
    // runs.
    if (OnCalcLookupValue) {
        bool useDefault = false;
        bool result = false;
        OnCalcLookupValue(path, lookupTable, useDefault, result);
        if (!useDefault)
            return result;
    }
    TField* own = definition->Field;
    // A null key means no lookup record, and DoCalcFields then leaves the lookup field untouched.
    if (!own || own->IsNull())
        return false;
    const Variant value = own->AsVariant();
    TvxField* key = lookupTable->vxFields().Find(definition->LookupKeyField);
    // When the copy already sits on a record with the same key and no filter changed, no locate is
    // made: ten consecutive rows for customer 7 locate once.
    if (!filterChanged && key && key->Field && !lookupTable->DataSet()->IsEmpty() && !key->Field->IsNull() &&
        SameValue(key->Field->AsVariant(), value))
        return true;
    // Otherwise the database moves the copy to the key using the definition's lookup filter, and
    // its result tells whether a record was found.
    return GetDatabase()->LocateLookup(lookupTable, definition->LookupKeyField, lookupFilter, value);
}

void TvxTable::DoCalcFields()
{
    if (OnCalcFields)
        OnCalcFields(this);
    // FCalcLookups is off while CountSelected scans the records, so the scan makes no lookups for
    // each record.
    if (!FCalcLookups)
        return;
    for (TvxField* definition : FLookupDefinitions) {
        TField* field = definition->Field;
        if (!field)
            continue;
        const QString path = definition->FieldName();
        TvxTable* lookupTable = nullptr;
        bool found = false;
        // A failing lookup counts as not found, so the other lookups are still calculated; EAbort
        // still propagates.
        try {
            found = GetLookupValue(path, lookupTable);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            found = false;
        }
        if (!found || !lookupTable)
            continue;
        TField* target = lookupTable->FieldByPath(path.mid(path.indexOf(u'.') + 1));
        // A null target clears the field, while memo and blob targets are cut to their first 100
        // characters of text.
        if (FieldIsNull(target))
            field->Clear();
        else if (definition->DataType() == dtMemo || definition->DataType() == dtBlob)
            field->SetAsString(target->AsString().left(100));
        else
            field->SetAsVariant(target->AsVariant());
    }
}

TComponent* TvxTable::CreateLookupForm(TComponent* owner)
{
    // The table's own LookupForm factory wins over the global one; with neither, an exception is
    // thrown.
    const TLookupFormFactory& factory = LookupForm ? LookupForm : LookupFormFactory();
    if (!factory)
        throw Exception(QStringLiteral("vxTable ") + DataModuleName() +
                        QStringLiteral(" doens't have registered lookup form."));
    TComponent* form = factory(this, owner);
    form->SetName(QStringLiteral("Lookup_") + DataModuleName());
    TvxTable* table = LookupFormTable(form);
    // A form without a TvxTable named Table is rejected, and it is deleted here only when no owner
    // will delete it.
    if (!table) {
        if (!form->Owner())
            delete form;
        throw Exception(QStringLiteral("Can't find component with name Table on lookup form."));
    }
    table->SetDataModuleName(DataModuleName());
    return form;
}

TvxTable* TvxTable::LookupFormTable(TComponent* form) const
{
    return form ? dynamic_cast<TvxTable*>(form->FindComponent(QStringLiteral("Table"))) : nullptr;
}

void TvxTable::FreeLookupTables()
{
    std::vector<TvxTable*> tables;
    // The list is swapped out first, so FLookupTables is already empty while the copies are
    // deleted.
    tables.swap(FLookupTables);
    for (TvxTable* table : tables)
        delete table;
}

void TvxTable::CountSelected()
{
    FSelectedCount = 0;
    TvxField* definition = FieldDef(kSelectField);
    // Counting needs a select definition with a dataset field, otherwise the count stays 0;
    // FieldDef throws when no such definition exists.
    if (definition->FieldKind != dfkSelect || !definition->Field)
        return;
    TDataSet* ds = RequireDataSet();
    // The scan runs with a bookmark, disabled controls and lookups suspended, and all three are
    // restored; errors in the scan or on the return are ignored, which can leave a partial count.
    const TBookmark bookmark = ds->GetBookmark();
    ds->DisableControls();
    FCalcLookups = false;
    try {
        for (ds->First(); !ds->Eof(); ds->Next())
            if (definition->Field->AsBoolean())
                ++FSelectedCount;
    } catch (...) {
    }
    FCalcLookups = true;
    try {
        if (!bookmark.isEmpty())
            ds->GotoBookmark(bookmark);
    } catch (...) {
    }
    ds->EnableControls();
}

// ---- data sources ---------------------------------------------------------------------------------------

void TvxTable::AddDataSource(TDataSource* source)
{
    // A source that is already listed is ignored; the source is bound to the current dataset,
    // which is null on a closed table until DoAfterOpen rebinds every source.
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
        return;
    FDataSources.push_back(source);
    source->FreeNotification(this);
    source->SetDataSet(FDataSet.get());
}

void TvxTable::RemoveDataSource(TDataSource* source)
{
    // Only forgets the source; its dataset binding is left as it is.
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
}

TvxDataSource::~TvxDataSource()
{
    // Unregisters from the table so the table keeps no pointer to a freed source.
    if (FTable)
        FTable->RemoveDataSource(this);
}

// The source leaves its old table first; detaching clears its dataset, and attaching binds it
// through AddDataSource.
void TvxDataSource::SetTable(TvxTable* table)
{
    if (FTable)
        FTable->RemoveDataSource(this);
    FTable = table;
    if (FTable)
        FTable->AddDataSource(this);
    else
        SetDataSet(nullptr);
}

// ---- events --------------------------------------------------------------------------------------------------

void TvxTable::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(this); }

void TvxTable::DoAfterOpen()
{
    // Sources are rebound on every open because OpenDataSet creates a new dataset after
    // CloseDataSet freed the old one.
    for (TDataSource* source : FDataSources)
        source->SetDataSet(FDataSet.get());
    if (AfterOpen)
        AfterOpen(this);
}

void TvxTable::DoBeforeClose() { if (BeforeClose) BeforeClose(this); }
void TvxTable::DoAfterClose() { if (AfterClose) AfterClose(this); }
void TvxTable::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(this); }
void TvxTable::DoAfterCancel() { if (AfterCancel) AfterCancel(this); }
void TvxTable::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
void TvxTable::DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
void TvxTable::DoNewRecord() { if (OnNewRecord) OnNewRecord(this); }

void TvxTable::DoFieldChange(TvxField* field)
{
    if (OnFieldChange)
        OnFieldChange(this, field);
}

void TvxTable::DoValidate()
{
    // Any non-zero value that OnValidate sets aborts the post with EAbort.
    int valid = 0;
    if (OnValidate)
        OnValidate(this, valid);
    if (valid != 0)
        throw EAbort();
}

void TvxTable::ClearChangedFlags()
{
    for (const auto& definition : FFields)
        definition->Changed = false;
}

bool TvxTable::WritesHistory() const
{
    // History is written only with roWriteHistory and only on a database not marked Temp.
    return (FOptions & roWriteHistory) && !GetDatabase()->Temp;
}

void TvxTable::RecordOldValues()
{
    // Old values are needed by roUseOldValues, roCheckReplacement and history; without any of them
    // nothing is recorded.
    if (!(FOptions & (roUseOldValues | roCheckReplacement)) && !WritesHistory())
        return;
    for (const auto& definition : FFields) {
        // Data fields already marked Changed keep their earlier OldValue, and DoBeforeEdit clears
        // the flags before calling this.
        if (definition->FieldKind != dfkData || definition->Changed || !definition->Field)
            continue;
        definition->OldValue = definition->Field->AsVariant();
        definition->OldValueSet = true;
    }
}

void TvxTable::DoBeforeEdit()
{
    // A disabled operation shows a message and aborts with EAbort before the dataset changes
    // state.
    if (DisabledOperations & toEdit) {
        InfoMsg(DataModuleName() + QStringLiteral(": No permission to edit"));
        throw EAbort();
    }
    ClearChangedFlags();
    // Values of replacement-checked data fields are kept as they were before the edit, and
    // DoBeforePost compares them to decide whether dependent tables must change.
    if (FOptions & roCheckReplacement)
        for (const auto& definition : FFields)
            if (definition->FieldKind == dfkData && (definition->Flags & ffCheckReplacement) && definition->Field)
                definition->ValueBeforeEdit = definition->Field->AsVariant();
    if (BeforeEdit)
        BeforeEdit(this);
    RecordOldValues();
}

void TvxTable::DoAfterEdit()
{
    if (AfterEdit)
        AfterEdit(this);
    // The history data is created on first use and reused afterwards; only its mode changes.
    if (WritesHistory()) {
        if (!FHistory)
            FHistory = std::make_unique<THistoryData>();
        FHistory->HistoryMode = THistoryData::hmEdit;
    }
}

void TvxTable::DoBeforeInsert()
{
    if (DisabledOperations & toNew) {
        InfoMsg(DataModuleName() + QStringLiteral(": No permission to insert"));
        throw EAbort();
    }
    ClearChangedFlags();
    if (BeforeInsert)
        BeforeInsert(this);
}

void TvxTable::DoAfterInsert()
{
    if (AfterInsert)
        AfterInsert(this);
    if (WritesHistory()) {
        if (!FHistory)
            FHistory = std::make_unique<THistoryData>();
        FHistory->HistoryMode = THistoryData::hmInsert;
    }
}

void TvxTable::DoBeforeDelete()
{
    if (DisabledOperations & toDelete) {
        InfoMsg(DataModuleName() + QStringLiteral(": No permission to Delete"));
        throw EAbort();
    }
    // For a delete, the history lines are built before the record goes, holding each history
    // field's current value.
    if (WritesHistory()) {
        if (!FHistory)
            FHistory = std::make_unique<THistoryData>();
        FHistory->HistoryMode = THistoryData::hmDelete;
        BuildHistoryLines();
    }
    ClearChangedFlags();
    if (BeforeDelete)
        BeforeDelete(this);
    RecordOldValues();
    // Actions for a delete are prepared while the record still exists, so a restricted delete
    // aborts before anything is removed.
    if (FOptions & roCheckReplacement)
        PrepareReferentialActions(true);
}

void TvxTable::DoAfterDelete()
{
    // Queued actions run after the delete, and then the table is refreshed.
    if (FOptions & roCheckReplacement) {
        ExecuteReferentialActions();
        GetDatabase()->RefreshTable(this);
    }
    if (AfterDelete)
        AfterDelete(this);
    if (WritesHistory())
        CheckHistoryEvent();
    if (FOptions & roDoSync)
        RefreshRelated();
}

void TvxTable::DoBeforePost()
{
    // The state is saved because DoAfterPost needs to know whether the record was an edit or an
    // insert.
    FPostState = FDataSet->State();
    if (BeforePost)
        BeforePost(this);
    // The question is asked only for edits the table started through Edit that were not posted
    // through Post.
    if (FEditByTable && FDataSet->Modified()) {
        const TModalResult answer = YesNoCancelMsg(QStringLiteral("Record was changed. Save record?"));
        if (answer == mrCancel)
            throw EAbort();
        if (answer == mrNo) {
            // The changes are dropped and the record stays in edit, unsaved.
            FDataSet->Cancel();
            FDataSet->Edit();
            throw EAbort();
        }
    }
    DoValidate();
    // Only edits with roCheckReplacement are checked: dependents are prepared only when a
    // replacement-checked data field changed value since the edit began and the user agrees.
    if ((FOptions & roCheckReplacement) && FPostState == dsEdit) {
        bool changed = false;
        for (const auto& definition : FFields)
            if (definition->FieldKind == dfkData && (definition->Flags & ffCheckReplacement) && definition->Changed &&
                definition->Field && !SameValue(definition->ValueBeforeEdit, definition->Field->AsVariant()))
                changed = true;
        if (changed) {
            if (!YesNoMsg(QStringLiteral(
                    "This change will cause data replacement in dependent tables. Countinue?")))
                throw EAbort();
            PrepareReferentialActions(false);
        }
    }
}

void TvxTable::DoAfterPost()
{
    if (WritesHistory()) {
        if (!FHistory)
            FHistory = std::make_unique<THistoryData>();
        // An insert writes no lines, and an edit lists the old value of each history field that
        // changed.
        if (FPostState == dsInsert)
            FHistory->Lines.clear();
        else
            BuildHistoryLines();
        CheckHistoryEvent();
    }
    if (AfterPost)
        AfterPost(this);
    // Related tables are refreshed after edits only, not after inserts.
    if ((FOptions & roDoSync) && FPostState == dsEdit)
        RefreshRelated();
    // Actions queued in DoBeforePost run once the record is saved, and each run empties the queue.
    if (!FActions.empty()) {
        ExecuteReferentialActions();
        GetDatabase()->RefreshTable(this);
    }
}

// ---- history ----------------------------------------------------------------------------------------

void TvxTable::BuildHistoryLines()
{
    FHistory->Lines.clear();
    for (const auto& definition : FFields) {
        if (definition->FieldKind != dfkData || !(definition->Flags & ffWriteHistory) || !definition->Field)
            continue;
        const Variant current = definition->Field->AsVariant();
        if (FHistory->HistoryMode == THistoryData::hmEdit) {
            // Edit mode writes old values of changed fields, so a changed NAME gives "NAME="
            // followed by its old text; other modes write every history field's current value.
            if (!SameValue(definition->OldValue, current))
                FHistory->Lines << definition->FieldName() + u'=' + HistoryText(definition->OldValue);
        } else {
            FHistory->Lines << definition->FieldName() + u'=' + HistoryText(current);
        }
    }
}

void TvxTable::CheckHistoryEvent()
{
    for (const auto& definition : FFields) {
        if (definition->FieldKind != dfkData || !(definition->Flags & ffWriteHistory) || !definition->Field)
            continue;
        // OnWriteHistory fires at most once per call, and only when some history field differs
        // from its recorded old value.
        if (!SameValue(definition->OldValue, definition->Field->AsVariant())) {
            if (OnWriteHistory)
                OnWriteHistory(this);
            return;
        }
    }
}

// ---- referential constraints -------------------------------------------------------------------------

QString TvxTable::KeyFilter(TvxTable* dependent, TvxField* dependentField, const Variant& value)
{
    const QString text = value.toString();
    // Keys containing quotes are refused with an error and EAbort; other keys are quoted by the
    // database for the dependent field's type and follow "FIELD=".
    if (text.contains(u'\'') || text.contains(u'"')) {
        ErrorMsg(QStringLiteral("The key value %1 of table %2 cannot be matched in dependent table %3.")
                     .arg(text, DisplayName(), dependent->DisplayName()));
        throw EAbort();
    }
    QString quoted;
    GetDatabase()->QuoteValue(value, dependentField->DataType(), quoted);
    return dependentField->FieldName() + u'=' + quoted;
}

bool TvxTable::RelatedRecordsExist(TvxTable* dependent, TvxField* dependentField, const Variant& value)
{
    const QString filter = KeyFilter(dependent, dependentField, value);
    bool exists = false;
    {
        // The dependent table's filter is saved, and on leaving the block it is restored and the
        // table is closed.
        TFilterState saved(dependent);
        dependent->Close();
        dependent->SetFilterOptions(foNoPartialCompare);
        dependent->SetFilter(filter);
        dependent->SetFiltered(true);
        dependent->Open();
        // Each filtered record is confirmed with SameValue, so only exact key matches count.
        for (dependent->First(); !dependent->Eof(); dependent->Next())
            if (dependentField->Field && SameValue(dependentField->Field->AsVariant(), value)) {
                exists = true;
                break;
            }
        // OnRelatedRecordsExists may override the answer either way.
        if (OnRelatedRecordsExists) {
            TReferentialAction action;
            action.TableName = dependent->DataModuleName();
            action.FieldName = dependentField->FieldName();
            action.OldValue = value;
            OnRelatedRecordsExists(this, action, exists);
        }
    }
    return exists;
}

void TvxTable::PrepareReferentialActions(bool forDelete)
{
    // The queue is rebuilt on each call; on any exception it is cleared so no partial set of
    // actions runs later.
    FActions.clear();
    try {
        for (const auto& definition : FFields) {
            if (!(definition->Flags & ffCheckReplacement) || !definition->Field)
                continue;
            if (!forDelete && !definition->Changed)
                continue;
            const Variant current = definition->Field->AsVariant();
            // Without a recorded old value, the current value is also used as the old key.
            const Variant old = definition->OldValueSet ? definition->OldValue : current;
            // Every registered table is searched for definitions that look up this table by data
            // module name with this field as key, and each one's LookupConstraint decides what
            // happens.
            for (const auto& [name, dependent] : RegisteredTables()) {
                for (const auto& dependentField : dependent->vxFields()) {
                    if (dependentField->LookupTable.compare(DataModuleName(), Qt::CaseInsensitive) != 0 ||
                        dependentField->LookupKeyField.compare(definition->FieldName(), Qt::CaseInsensitive) != 0)
                        continue;
                    auto queue = [&](int kind, const Variant& oldValue, const Variant& newValue) {
                        // KeyFilter is called only for its refusal of quoted keys, so a key that
                        // could not be matched later aborts now.
                        KeyFilter(dependent, dependentField.get(), oldValue);   // refuses before anything changes
                        auto action = std::make_unique<TReferentialAction>();
                        action->TableName = dependent->DataModuleName();
                        action->FieldName = dependentField->FieldName();
                        action->ActionKind = kind;
                        action->OldValue = oldValue;
                        action->NewValue = newValue;
                        FActions.push_back(std::move(action));
                    };
                    auto restrict = [&] {
                        if (RelatedRecordsExist(dependent, dependentField.get(), old)) {
                            FActions.clear();
                            ErrorMsg(QStringLiteral("There are record in table %1 which are related to this key "
                                                    "field and they restricts you to delete this record.")
                                         .arg(dependent->DataModuleName()));
                            throw EAbort();
                        }
                    };
                    // rcRestrict blocks a delete or key change while dependents exist, and
                    // rcRestrictDelete blocks only deletes; rcDelete queues a delete by the
                    // current key; rcReplace rewrites dependents to the new key, or on delete to a
                    // value from ReplacementValueHook; rcReplaceDelete rewrites on change and
                    // deletes on delete.
                    switch (dependentField->LookupConstraint) {
                    case rcIgnore:
                        break;
                    case rcRestrict:
                        restrict();
                        break;
                    case rcRestrictDelete:
                        if (forDelete)
                            restrict();
                        else
                            queue(TReferentialAction::raReplace, old, current);
                        break;
                    case rcDelete:
                        queue(TReferentialAction::raDelete, current, Variant());
                        break;
                    case rcReplace:
                        if (!forDelete) {
                            queue(TReferentialAction::raReplace, old, current);
                        } else if (RelatedRecordsExist(dependent, dependentField.get(), current)) {
                            Variant replacement;
                            const TReplacementValueHook& hook = ReplacementValueHook();
                            if (!hook || !hook(this, dependent, replacement)) {
                                ErrorMsg(QStringLiteral("Can't delete record in master table %1 as there are "
                                                        "records in %2 that depend on master record.")
                                             .arg(DisplayName(), dependent->DisplayName()));
                                // The handler below clears the queue and turns EAbortReplacement
                                // into a plain EAbort.
                                throw EAbortReplacement(QStringLiteral("replacement"));
                            }
                            queue(TReferentialAction::raReplace, current, replacement);
                        }
                        break;
                    case rcReplaceDelete:
                        if (forDelete)
                            queue(TReferentialAction::raDelete, current, Variant());
                        else
                            queue(TReferentialAction::raReplace, old, current);
                        break;
                    }
                }
            }
        }
    } catch (const EAbortReplacement&) {
        FActions.clear();
        throw EAbort();
    } catch (...) {
        FActions.clear();
        throw;
    }
}

void TvxTable::ExecuteReferentialActions()
{
    while (!FActions.empty()) {
        // Actions are taken from the back, so the last one queued runs first, and each filters its
        // dependent table on its old key.
        std::unique_ptr<TReferentialAction> action = std::move(FActions.back());
        FActions.pop_back();
        TvxTable* dependent = FindTable(action->TableName, true);
        TvxField* field = dependent->FieldDef(action->FieldName);
        const QString filter = KeyFilter(dependent, field, action->OldValue);
        // FInsideAction marks the dependent during the action, and TFilterState restores its
        // filter and closes it when the iteration ends.
        TFilterState saved(dependent);
        dependent->FInsideAction = true;
        dependent->Close();
        dependent->SetFilterOptions(foNoPartialCompare);
        dependent->SetFilter(filter);
        dependent->SetFiltered(true);
        dependent->Open();
        TDataSet* ds = dependent->DataSet();
        auto matches = [&] { return field->Field && SameValue(field->Field->AsVariant(), action->OldValue); };
        // Each record is checked before it changes: only exact key matches are touched.
        int guard = ds->RecordCount() + 1;
        dependent->First();
        while (!dependent->Eof() && guard-- > 0) {
            if (!matches()) {
                dependent->Next();
                continue;
            }
            if (action->ActionKind == TReferentialAction::raDelete) {
                const int before = ds->RecordCount();
                dependent->Delete();
                // A delete that leaves the count unchanged means the record stayed, so the action
                // stops with an error.
                if (ds->RecordCount() >= before) {
                    dependent->FInsideAction = false;
                    ErrorMsg(QStringLiteral("A record of table %1 could not be deleted.").arg(dependent->DisplayName()));
                    throw EAbort();
                }
            } else {
                dependent->Edit();
                field->Field->SetAsVariant(action->NewValue);
                dependent->Post();
                // Next is called only when the current record now holds the new value, that is,
                // when the cursor stayed on the rewritten record.
                if (!dependent->Eof() && SameValue(field->Field->AsVariant(), action->NewValue))
                    dependent->Next();
            }
        }
        dependent->FInsideAction = false;
    }
    if (FOptions & roDoSync)
        RefreshRelated();
}

// ---- synchronisation -------------------------------------------------------------------------------

TvxTable* TvxTable::TopTable()
{
    TvxTable* table = this;
    // Climbs through lookup copies to the table that owns them, stopping at a table that is not a
    // copy or is not owned by a table.
    while (table->FLookupChild && dynamic_cast<TvxTable*>(table->Owner()))
        table = static_cast<TvxTable*>(table->Owner());
    return table;
}

void TvxTable::RefreshRelated()
{
    const std::vector<TvxTable*> tables = AllTables();
    for (TvxTable* other : tables) {
        if (other == this || !other->Active())
            continue;
        // A table is related when it is the master itself, or has the same master and roKeepSync.
        const bool related = (FMaster && other == FMaster) ||
                             (FMaster && other->FMaster == FMaster && (other->FOptions & roKeepSync));
        if (!related)
            continue;
        // The top table is refreshed so that its lookup copies refresh with it; tables in edit,
        // insert or set-key state are skipped, which keeps their unsaved changes.
        TvxTable* top = other->TopTable();
        const TDataSetState state = top->FDataSet ? top->FDataSet->State() : dsInactive;
        if (state == dsEdit || state == dsInsert || state == dsSetKey)
            continue;
        top->Refresh();
    }
}
