#pragma once
// TBTRVDatabase: a folder of Btrieve data files. It holds the 16-byte
// client ID block under which its tables call the engine and, when the
// folder holds a DDF dictionary (FILE.DDF, FIELD.DDF, INDEX.DDF), the open
// dictionary tables from which a table can take its structure.
//
// Every database joins a process-wide list (under a lock); its first
// member, "DefaultDatabase", serves the tables that name no database. The
// list is emptied by ShutdownBtrieve (BtrieveApi.h), the program's last
// step.

#include "data/btrieve/BtrvTypes.h"
#include "platform/btrieve/BtrieveCodes.h"
#include "platform/classes/Component.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TBTRVTable;

class TBTRVDatabase : public TComponent
{
    LM_CLASS(TBTRVDatabase)
public:
    explicit TBTRVDatabase(TComponent* owner = nullptr);
    ~TBTRVDatabase() override;

    // ---- published settings ----
    bool Connected() const { return FConnected; }
    void SetConnected(bool value);
    // The folder; a path delimiter is appended when the value does not end
    // with one (an empty value becomes "/").
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& name);
    TTransactionType TransactionType() const { return FTransactionType; }
    void SetTransactionType(TTransactionType v) { FTransactionType = v; }
    TLockFlags TransactionFlags() const { return FTransactionFlags; }
    void SetTransactionFlags(TLockFlags flags);
    bool UseExtFieldTypes() const { return FUseExtFieldTypes; }
    void SetUseExtFieldTypes(bool v) { FUseExtFieldTypes = v; }
    int ClientID() const { return FClientID; }
    void SetClientID(int id);
    QString ClientApp() const;
    // The first two characters of the value, padded with "A"; a character
    // of code 64 or less becomes "A".
    void SetClientApp(const QString& app);
    bool UpdateDDFs() const { return FUpdateDDFs; }
    void SetUpdateDDFs(bool v) { FUpdateDDFs = v; }
    TDDFVersion DDFVersion() const { return FDDFVersion; }
    void SetDDFVersion(TDDFVersion v) { FDDFVersion = v; }
    TDDFPaths DDFPaths() const { return FDDFPaths; }
    void SetDDFPaths(TDDFPaths v) { FDDFPaths = v; }

    // ---- operations ----
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // FILE.DDF, FIELD.DDF and INDEX.DDF are in the folder (names without regard to case).
    bool DictionaryExists() const;
    // A file of the folder by name, found without regard to case (the name
    // as given when there is none).
    QString FolderFile(const QString& name) const;
    // Sets the table's offsets to foManual and loads its definition from the dictionary.
    void LoadTableStructure(TBTRVTable* table);
    void RegisterTable(TBTRVTable* table);
    void UnregisterTable(TBTRVTable* table);
    void CloseTables();
    const std::vector<TBTRVTable*>& Tables() const { return FTables; }
    // The open dictionary tables (nullptr while not connected or absent).
    TBTRVTable* FileDDF() const { return FDictionary[0].get(); }
    TBTRVTable* FieldDDF() const { return FDictionary[1].get(); }
    TBTRVTable* IndexDDF() const { return FDictionary[2].get(); }
    TBTRVTable* FieldExtDDF() const { return FDictionary[3].get(); }
    // The 16-byte client ID block: 12 zero bytes, the application ID, the client number.
    uint8_t* ClientIdBlock() { return FClientIdBlock.data(); }
    // Name + ": " + Text + "(" + DatabaseName + ").".
    QString FormatMessage(const QString& text) const;

    void Loaded() override;

    // The process's default database ("DefaultDatabase", client number 0).
    static TBTRVDatabase* DefaultDatabase();
    // The default database when it exists (nullptr after FreeAll).
    static TBTRVDatabase* ExistingDefaultDatabase();
    // Every database of the process.
    static std::vector<TBTRVDatabase*> AllDatabases();
    // The program's end: frees the databases without an owner (the default
    // one among them) and disconnects the others.
    static void FreeAll();

    // Why the folder's dictionary could not be opened at the last connect
    // (empty when it opened or there is none): tables that want their
    // structure from it say this rather than that it is missing.
    const QString& DictionaryError() const { return FDictionaryError; }

private:
    QString FDictionaryError;
    bool FConnected = false;
    bool FStreamedConnected = false;
    QString FDatabaseName;
    TTransactionType FTransactionType = ttExclusive;
    TLockFlags FTransactionFlags = 0;
    bool FUseExtFieldTypes = false;
    int FClientID = 0;
    bool FUpdateDDFs = true;
    TDDFVersion FDDFVersion = dvPSQLv2000;
    TDDFPaths FDDFPaths = dpRelative;
    std::array<uint8_t, btr::kClientIdSize> FClientIdBlock{};
    std::vector<TBTRVTable*> FTables;
    std::array<std::unique_ptr<TBTRVTable>, 4> FDictionary;

    void Connect();
    void Disconnect();
    void FreeDictionary();
};

void RegisterBtrvDatabaseClasses();
