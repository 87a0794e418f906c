#pragma once
// TConnectionXML: a folder of XML files as a database. Each table is one
// file, described by the element whose children are its records, the name
// of the record element and the fields a record fills. A table is read into
// an in-memory text dataset (XmlTableLoader); SQL runs over the tables in
// the connection's engine, which keeps the data of its first load for the
// connection's life. XML tables are never written.

#include "data/connections/filesql/FileSqlConnection.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/classes/Collection.h"

#include <memory>

class TXmlTable : public TCollectionItem
{
    LM_CLASS(TXmlTable)
public:
    explicit TXmlTable(TCollection* collection = nullptr);
    ~TXmlTable() override;

    // The file's name inside the database folder; the table's name is it
    // without folder and extension.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    QString TableName() const;
    // The element whose children are the records: "/orders/list".
    const QString& Root() const { return FRoot; }
    void SetRoot(const QString& value) { FRoot = value; }
    TTxtFields* Fields() const { return FFields.get(); }
    void SetFields(TTxtFields* value);
    // The path of the record element; only its last part is used.
    const QString& RecordNode() const { return FRecordNode; }
    void SetRecordNode(const QString& value) { FRecordNode = value; }
    // The record element's name: RecordNode after its last "/".
    QString RecordName() const;
    bool AttributesAsFields() const { return FAttributesAsFields; }
    void SetAttributesAsFields(bool value) { FAttributesAsFields = value; }
    bool ExpandNodeAsFields() const { return FExpandNodeAsFields; }
    void SetExpandNodeAsFields(bool value) { FExpandNodeAsFields = value; }
    // Number separators of the file (character 0 when not set).
    QChar ThousandSeparator() const { return FThousandSeparator; }
    void SetThousandSeparator(QChar value) { FThousandSeparator = value; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(QChar value) { FDecimalSeparator = value; }
    // Masks of date and time texts (empty: the text goes to the field as it is).
    const QString& DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString& value) { FDateFormat = value; }
    const QString& TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(const QString& value) { FTimeFormat = value; }
    // Kept with the table; reading the file does not use them.
    const QString& EmptyDate() const { return FEmptyDate; }
    void SetEmptyDate(const QString& value) { FEmptyDate = value; }
    const QString& EmptyTime() const { return FEmptyTime; }
    void SetEmptyTime(const QString& value) { FEmptyTime = value; }
    const QString& BoolTrue() const { return FBoolTrue; }
    void SetBoolTrue(const QString& value) { FBoolTrue = value; }
    const QString& BoolFalse() const { return FBoolFalse; }
    void SetBoolFalse(const QString& value) { FBoolFalse = value; }

    void Assign(const TPersistent* source) override;
    QString DisplayName() const override;

private:
    QString FFileName;
    QString FRoot;
    std::unique_ptr<TTxtFields> FFields;
    QString FRecordNode;
    bool FAttributesAsFields = false;
    bool FExpandNodeAsFields = false;
    QChar FThousandSeparator = QChar(0);
    QChar FDecimalSeparator = QChar(0);
    QString FDateFormat;
    QString FTimeFormat;
    QString FEmptyDate;
    QString FEmptyTime;
    QString FBoolTrue;
    QString FBoolFalse;
};

class TXmlTables : public TCollection
{
    LM_CLASS(TXmlTables)
public:
    explicit TXmlTables(TPersistent* owner = nullptr);
    TXmlTable* Add() { return static_cast<TXmlTable*>(TCollection::Add()); }
    TXmlTable* GetItem(int index) const { return CollectionItem<TXmlTable>(*this, index); }
};

class TConnectionXML : public TFileSqlConnection
{
    LM_CLASS(TConnectionXML)
public:
    TConnectionXML();
    ~TConnectionXML() override;

    TXmlTables* Tables() const { return FTables.get(); }
    // Copies the tables.
    void SetTables(TXmlTables* value);
    // The first table whose name equals Name without regard to case;
    // raises "Table <name> doesn't exists." when none does.
    TXmlTable* FindXmlTable(const QString& name) const;

    void Disconnect() override {}
    // True when the folder named by Database (as written) exists.
    bool GetConnected() override;
    void GetTableNames(TStrings& list) override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetDescription(TStrings& lines) override;
    int ExecSQL(const QString& sql, const TLumariParams* params) override { return -1; }
    int ExecQuery(TDataSet* query, const TLumariParams* params) override { return -1; }
    // A new, open, in-memory text dataset holding the table's records.
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override;
    QString GetTypeName() const override { return QStringLiteral("XML"); }
    void Assign(const TPersistent* source) override;

protected:
    std::vector<TFileSqlEngine::TTable> EngineTables() override;
    bool EngineWritesBack() const override { return false; }

private:
    std::unique_ptr<TXmlTables> FTables;
};

// Registers the XML table classes (the connection registers with the kinds).
void RegisterXmlConnectionClasses();
