#pragma once
// The table framework's description of a table and its backend: the field
// dictionary (TvxFields of TvxField definitions), the index list, the
// backend TvxDatabase that makes and drives a table's dataset, the objects
// of referential actions and history, and the process-wide registries
// (every table, every database, the default database, tables by name).
//
// No backend ships with the programs: an application supplies one by
// deriving from TvxDatabase and implementing the operations the table calls
// (the pure virtual ones below).

#include "platform/classes/Alignment.h"
#include "platform/classes/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/values/Variant.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TvxTable;

enum TvxDataType {
    dtBoolean, dtAutoInc, dtWord, dtShortInt, dtLongInt, dtFloat, dtCurrency, dtString, dtVarChar, dtDate, dtTime,
    dtMonth, dtDateTime, dtMemo, dtBlob
};
enum TvxFieldKind { dfkData, dfkLookup, dfkCalculated, dfkSelect };
enum TvxEditType { etEdit, etCheck, etRadio, etMemo, etRich };
enum TvxInsertValue { ivEmpty, ivPrevious, ivIncMax, ivIncLast, ivDefault, ivLast };
enum TvxFieldFlag : unsigned {
    ffRequired = 1u << 0, ffAdmin = 1u << 1, ffAlphaOnly = 1u << 2, ffAlphaNumOnly = 1u << 3,
    ffNumbersOnly = 1u << 4, ffNoSpaces = 1u << 5, ffFillZero = 1u << 6, ffFillSpace = 1u << 7,
    ffUpperCase = 1u << 8, ffLowerCase = 1u << 9, ffPassword = 1u << 10, ffCheckReplacement = 1u << 11,
    ffLookupInEdit = 1u << 12, ffSkipMinMax = 1u << 13, ffNotVisibleGrid = 1u << 14, ffWriteHistory = 1u << 15
};
using TvxFieldFlags = unsigned;
enum TFieldOperation : unsigned { foView = 1u << 0, foEdit = 1u << 1, foInsert = 1u << 2 };
using TFieldOperations = unsigned;
enum TTableOperation : unsigned { toDelete = 1u << 0, toNew = 1u << 1, toEdit = 1u << 2 };
using TTableOperations = unsigned;
enum TReferentialConstraint { rcIgnore, rcRestrict, rcRestrictDelete, rcDelete, rcReplace, rcReplaceDelete };
enum TvxIndexOption : unsigned { ixPrimary = 1u << 0, ixUnique = 1u << 1, ixDescending = 1u << 2 };
using TvxIndexOptions = unsigned;
enum TvxTableOption : unsigned {
    roCheckReplacement = 1u << 0, roIgnoreAutoCreate = 1u << 1, roDataCompression = 1u << 2,
    roEditPassword = 1u << 3, roTrueInsert = 1u << 4, roUseOldValues = 1u << 5, roDoSync = 1u << 6,
    roKeepSync = 1u << 7, roOpenWithoutStruct = 1u << 8, roWriteHistory = 1u << 9
};
using TvxTableOptions = unsigned;

// ---- field definitions ---------------------------------------------------------------------

class TvxField
{
public:
    TvxField() = default;

    const QString& FieldName() const { return FFieldName; }
    // Renaming also renames DisplayName and ShortName that were the old name.
    void SetFieldName(const QString& name);
    TvxDataType DataType() const { return FDataType; }
    // Also sets Size and Alignment for the type.
    void SetDataType(TvxDataType type);
    int Size() const { return FSize; }
    // Only string kinds take a size.
    void SetSize(int size);
    QString DisplayName() const { return FDisplayName.isEmpty() ? FFieldName : FDisplayName; }
    void SetDisplayName(const QString& v) { FDisplayName = v; }
    QString ShortName() const { return FShortName.isEmpty() ? FFieldName : FShortName; }
    void SetShortName(const QString& v) { FShortName = v; }
    // The name a list shows: FieldName with " (calc)" for a calculated one.
    QString GetDisplayName() const;

    QString DisplayMask;
    TAlignment Alignment = taLeftJustify;
    QStringList& AllowedValues() { return FAllowedValues; }
    const QStringList& AllowedValues() const { return FAllowedValues; }
    TvxFieldKind FieldKind = dfkData;
    TvxFieldFlags Flags = 0;
    bool ReadOnly = false;
    TvxEditType InputTypeValue = etEdit;
    TvxEditType InputType() const { return InputTypeValue; }
    TvxInsertValue InsertValue = ivEmpty;
    int HelpContext = 0;
    TFieldOperations DisabledOperations = 0;
    QString LookupTable;
    QString LookupKeyField;
    QString LookupResultField;
    QString LookupFilter;
    QString LookupFilterEx;
    TReferentialConstraint LookupConstraint = rcIgnore;
    QString DefValue, MinValue, MaxValue;
    std::function<void(TvxField* sender, QString& lookupFilter)> OnGetLookupFilter;

    // Copies every property and event of another definition.
    void Assign(const TvxField& source);

    // ---- run-time state ----
    TField* Field = nullptr;        // bound while the table's dataset exists
    bool Changed = false;           // a data field's value changed in this edit
    Variant OldValue;               // recorded before edit and delete
    bool OldValueSet = false;
    Variant ValueBeforeEdit;        // for the referential check

private:
    QString FFieldName;
    TvxDataType FDataType = dtBoolean;
    int FSize = 0;
    QString FDisplayName;
    QString FShortName;
    QStringList FAllowedValues;
};

class TvxFields
{
public:
    int Count() const { return int(FItems.size()); }
    TvxField* Items(int index) const { return FItems.at(size_t(index)).get(); }
    TvxField* operator[](int index) const { return Items(index); }
    TvxField* Add();
    // FieldName, DataType and Size set in that order.
    TvxField* Add(const QString& fieldName, TvxDataType dataType, int size = 0);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Case-insensitive; nullptr when none.
    TvxField* Find(const QString& fieldName) const;
    int IndexOf(const TvxField* field) const;
    void Assign(const TvxFields& source);
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TvxField>> FItems;
};

class TvxIndex
{
public:
    QString Name;
    QString Fields;
    TvxIndexOptions Options = 0;
    QString DisplayName() const { return FDisplayName.isEmpty() ? Fields : FDisplayName; }
    void SetDisplayName(const QString& v) { FDisplayName = v; }
    void Assign(const TvxIndex& source);

private:
    QString FDisplayName;
};

class TvxIndexes
{
public:
    int Count() const { return int(FItems.size()); }
    TvxIndex* Items(int index) const { return FItems.at(size_t(index)).get(); }
    TvxIndex* Add(const QString& name = QString(), const QString& fields = QString(), TvxIndexOptions options = 0);
    void Clear() { FItems.clear(); }
    // The first index whose Fields equal the text (case-insensitive).
    TvxIndex* FindByFields(const QString& fields) const;
    void Assign(const TvxIndexes& source);

private:
    std::vector<std::unique_ptr<TvxIndex>> FItems;
};

// ---- referential actions and history ------------------------------------------------------

class TReferentialAction
{
public:
    enum Kind { raDelete = 0, raReplace = 1 };
    QString TableName;   // the dependent table's data-module name
    QString FieldName;   // the dependent field
    int ActionKind = raDelete;
    Variant OldValue;
    Variant NewValue;
};

class THistoryData
{
public:
    enum Mode { hmDelete = 0, hmEdit = 1, hmInsert = 2 };
    int HistoryMode = hmEdit;
    QStringList Lines;   // Name=Value
};

// Stops the collection of referential actions; the table turns it into the silent abort.
LM_DECLARE_EXCEPTION(EAbortReplacement, Exception)

// ---- the backend --------------------------------------------------------------------------

class TvxDatabase : public TComponent
{
    LM_CLASS(TvxDatabase)
public:
    explicit TvxDatabase(TComponent* owner);
    ~TvxDatabase() override;

    virtual bool GetActive() const = 0;
    // Makes this database the default one when there is none.
    virtual void SetActive(bool value);
    QString DatabaseName, Host, UserName, Password;
    // A temporary database: no history is written for its tables.
    bool Temp = false;

    // ---- what a backend supplies ----
    // The dataset object the table will own.
    virtual std::unique_ptr<TDataSet> CreateDataSet(TvxTable* table) = 0;
    // Sets the table's dataset up for its TableName, or for its SQL text.
    virtual void PrepareTable(TvxTable* table, bool flag) = 0;
    virtual void PrepareQuery(TvxTable* table) = 0;
    // Positions the table on a record whose KeyField equals Value within
    // Filter; true when found.
    virtual bool LocateLookup(TvxTable* table, const QString& keyField, const QString& filter,
                              const Variant& value) = 0;
    // A backend field for a definition, or nullptr for the table's own choice.
    virtual TField* CreateField(TvxTable* table, TvxField* definition) = 0;
    virtual void ApplyFilter(TvxTable* table, const QString& filterText, TFilterOptions options) = 0;
    virtual void RemoveFilter(TvxTable* table) = 0;
    virtual void ApplyIndex(TvxTable* table) = 0;
    virtual void RefreshTable(TvxTable* table) = 0;
    virtual bool TableExists(const QString& tableName) = 0;
    // True when the post error was handled (it is then dropped).
    virtual bool HandlePostError(TvxTable* table, const std::exception& error) = 0;

    // ---- operations with a body ----
    virtual void OpenTable(TvxTable* table);
    virtual void AppendRecord(TvxTable* table);
    virtual void InsertRecord(TvxTable* table);
    virtual void EditRecord(TvxTable* table);
    virtual void DeleteRecord(TvxTable* table);
    virtual void PostRecord(TvxTable* table);
    virtual void CancelRecord(TvxTable* table);
    virtual void RefreshStructure(TvxTable* table);
    virtual bool TableExistsFor(TvxTable* table);
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    // The SQL literal of a value (quotes inside are not doubled; callers
    // that build filters refuse such values).
    virtual void QuoteValue(const Variant& value, TvxDataType dataType, QString& text);
    virtual int GetRecordCount(TvxTable* table);
    virtual int GetRecNo(TvxTable* table);
    virtual void SetRecNo(TvxTable* table, int recNo);
    virtual QString GetInsertSQL(TvxTable* table);
    virtual QString GetTopClause(TvxTable* table);

    // The first database whose Active was set (nullptr when none).
    static TvxDatabase* DefaultDatabase();
    static const std::vector<TvxDatabase*>& Databases();
};

// ---- registries ------------------------------------------------------------------------------

// Registers a table under a name (duplicates refused with an exception);
// the table is not owned. Unregistering an unknown name does nothing.
void RegisterTable(const QString& name, TvxTable* table);
void UnregisterTable(const QString& name);
// Every TvxTable alive, in creation order.
const std::vector<TvxTable*>& AllTables();
// The registered tables, by name order.
std::vector<std::pair<QString, TvxTable*>> RegisteredTables();

// A lookup form for a table: the form must hold a component named "Table".
using TLookupFormFactory = std::function<TComponent*(TvxTable* table, TComponent* owner)>;
void SetLookupFormFactory(TLookupFormFactory factory);
const TLookupFormFactory& LookupFormFactory();
// Asks a replacement key for a master record that is deleted while
// dependents use it; false when none is given.
using TReplacementValueHook = std::function<bool(TvxTable* master, TvxTable* dependent, Variant& value)>;
void SetReplacementValueHook(TReplacementValueHook hook);
const TReplacementValueHook& ReplacementValueHook();

// The definition's field type for a dataset field type (no definition: false).
bool DataTypeOfFieldType(TFieldType type, bool autoIncrement, TvxDataType& dataType);
