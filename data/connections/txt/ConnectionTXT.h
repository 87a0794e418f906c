#pragma once
// TConnectionTXT: a folder of delimited or fixed-width text files as a
// database. Each table says how the text dataset reads one file; SQL runs
// over the tables in the connection's engine, and a statement or a post
// that changes a table writes its file at once. The datasets are read on
// first use and kept until Disconnect.

#include "data/connections/filesql/FileSqlConnection.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/classes/Collection.h"

#include <memory>

class TTxtTable : public TCollectionItem
{
    LM_CLASS(TTxtTable)
public:
    explicit TTxtTable(TCollection* collection = nullptr);
    ~TTxtTable() override;

    TTxtFields* Fields() const { return FFields.get(); }
    // Copies the items.
    void SetFields(TTxtFields* value);
    // The file's name inside the database folder.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    // FileName without folder and extension.
    QString TableName() const;
    TTxtFileType FileType() const { return FFileType; }
    void SetFileType(TTxtFileType value) { FFileType = value; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar value) { FDelimiter = value; }
    bool CsvFormat() const { return FCsvFormat; }
    void SetCsvFormat(bool value) { FCsvFormat = value; }
    bool TrimStrings() const { return FTrimStrings; }
    void SetTrimStrings(bool value) { FTrimStrings = value; }
    TTxtFileOptions Options() const { return FOptions; }
    void SetOptions(TTxtFileOptions value) { FOptions = value; }
    QChar ThousandSeparator() const { return FThousandSeparator; }
    void SetThousandSeparator(QChar value) { FThousandSeparator = value; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(QChar value) { FDecimalSeparator = value; }
    const QString& FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(const QString& value) { FFloatFormat = value; }
    const QString& DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString& value) { FDateFormat = value; }
    const QString& EmptyDate() const { return FEmptyDate; }
    void SetEmptyDate(const QString& value) { FEmptyDate = value; }
    const QString& TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(const QString& value) { FTimeFormat = value; }
    const QString& EmptyTime() const { return FEmptyTime; }
    void SetEmptyTime(const QString& value) { FEmptyTime = value; }
    const QString& BoolTrue() const { return FBoolTrue; }
    void SetBoolTrue(const QString& value) { FBoolTrue = value; }
    const QString& BoolFalse() const { return FBoolFalse; }
    void SetBoolFalse(const QString& value) { FBoolFalse = value; }
    // The file's encoding: 0 finds it from the file (UTF-8 with its mark,
    // or valid UTF-8 beyond ASCII, else the code page); 1250 or 1252 names
    // that code page, 65001 UTF-8.
    int CodePage() const { return FCodePage; }
    void SetCodePage(int value) { FCodePage = value; }

    void Assign(const TPersistent* source) override;
    QString DisplayName() const override;

private:
    std::unique_ptr<TTxtFields> FFields;
    QString FFileName;
    TTxtFileType FFileType = tftDelimiter;
    QChar FDelimiter = QChar(0);
    bool FCsvFormat = false;
    bool FTrimStrings = false;
    TTxtFileOptions FOptions = 0;
    QChar FThousandSeparator = QChar(0);
    QChar FDecimalSeparator = QChar(0);
    QString FFloatFormat;
    QString FDateFormat;
    QString FEmptyDate;
    QString FTimeFormat;
    QString FEmptyTime;
    QString FBoolTrue;
    QString FBoolFalse;
    int FCodePage = 0;
};

class TTxtTables : public TCollection
{
    LM_CLASS(TTxtTables)
public:
    explicit TTxtTables(TPersistent* owner = nullptr);
    TTxtTable* Add() { return static_cast<TTxtTable*>(TCollection::Add()); }
    TTxtTable* GetItem(int index) const { return CollectionItem<TTxtTable>(*this, index); }
    // The first table whose name equals Name without regard to case;
    // raises "Table <name> doesn't exists." when none does.
    TTxtTable* FindTable(const QString& name) const;
};

class TConnectionTXT : public TFileSqlConnection
{
    LM_CLASS(TConnectionTXT)
public:
    TConnectionTXT();
    ~TConnectionTXT() override;

    TTxtTables* Tables() const { return FTables.get(); }
    // Copies the tables.
    void SetTables(TTxtTables* value);

    void Connect() override;
    // Frees the cached datasets (queries keep their rows, read-only).
    void Disconnect() override;
    bool GetConnected() override { return FConnected; }
    void GetTableNames(TStrings& list) override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetDescription(TStrings& lines) override;
    // Rows affected; changed tables are written to their files at once.
    int ExecSQL(const QString& sql, const TLumariParams* params) override;
    int ExecQuery(TDataSet* query, const TLumariParams* params) override;
    // The table's text dataset, not open.
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override;
    QString GetTypeName() const override { return QStringLiteral("Txt Files"); }
    void Assign(const TPersistent* source) override;

protected:
    std::vector<TFileSqlEngine::TTable> EngineTables() override;
    bool EngineWritesBack() const override { return true; }

private:
    std::unique_ptr<TTxtTables> FTables;
    bool FConnected = false;
};

// Registers the text table classes (the connection registers with the kinds).
void RegisterTxtConnectionClasses();
