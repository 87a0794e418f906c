#include "data/btrieve/BtrvDatabase.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvTable.h"
#include "data/btrieve/DDFMgr.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

// The process-wide list of databases, under its lock.
struct TDatabaseList
{
    std::recursive_mutex Lock;
    std::vector<TBTRVDatabase*> List;
    TBTRVDatabase* Default = nullptr;
    bool CreatingDefault = false;
};

TDatabaseList& Databases()
{
    static TDatabaseList list;
    return list;
}

// The shutdown step frees the databases; registered once, when the first
// database is made.
void InstallShutdownHook()
{
    static const bool installed = [] {
        SetBtrieveShutdownHook([] { TBTRVDatabase::FreeAll(); });
        return true;
    }();
    (void)installed;
}

} // namespace

// ==== metadata and lifetime ============================================================================

const ClassInfo& TBTRVDatabase::StaticClassInfo()
{
    using T = TBTRVDatabase;
    static const ClassInfo info =
        ClassBuilder<T, TComponent>(QStringLiteral("TBTRVDatabase"))
            .Boolean(QStringLiteral("Connected"), &T::Connected, &T::SetConnected, false)
            .String(QStringLiteral("DatabaseName"), &T::DatabaseName, &T::SetDatabaseName)
            .Enumeration(QStringLiteral("TransactionType"), &T::TransactionType, &T::SetTransactionType,
                         TransactionTypeInfo())
            .SetOf(QStringLiteral("TransactionFlags"), &T::TransactionFlags, &T::SetTransactionFlags, LockFlagInfo(),
                   QStringLiteral("TLockFlags"))
            .Boolean(QStringLiteral("UseExtFieldTypes"), &T::UseExtFieldTypes, &T::SetUseExtFieldTypes)
            .Integer(QStringLiteral("ClientID"), &T::ClientID, &T::SetClientID)
            .Type(QStringLiteral("Word"))
            .String(QStringLiteral("ClientApp"), &T::ClientApp, &T::SetClientApp)
            .Boolean(QStringLiteral("UpdateDDFs"), &T::UpdateDDFs, &T::SetUpdateDDFs, true)
            .Enumeration(QStringLiteral("DDFVersion"), &T::DDFVersion, &T::SetDDFVersion, DDFVersionInfo(),
                         int(dvPSQLv2000))
            .Enumeration(QStringLiteral("DDFPaths"), &T::DDFPaths, &T::SetDDFPaths, DDFPathsInfo(), int(dpRelative))
            .Build();
    return info;
}

TBTRVDatabase::TBTRVDatabase(TComponent* owner) : TComponent(owner)
{
    InstallShutdownHook();
    TDatabaseList& dbs = Databases();
    std::lock_guard<std::recursive_mutex> guard(dbs.Lock);
    // The default database is always the first member, with client number 0.
    if (!dbs.Default && !dbs.CreatingDefault)
        DefaultDatabase();
    int highest = -1;
    for (const TBTRVDatabase* db : dbs.List)
        highest = std::max(highest, db->FClientID);
    FClientID = dbs.List.empty() ? 0 : highest + 1;
    FClientIdBlock.fill(0);
    FClientIdBlock[12] = 'A';
    FClientIdBlock[13] = 'A';
    btr::WriteU16(FClientIdBlock.data() + 14, uint16_t(FClientID));
    FDatabaseName = QStringLiteral("/");
    dbs.List.push_back(this);
}

TBTRVDatabase::~TBTRVDatabase()
{
    Destroying();
    Disconnect();
    // Tables of this database go back to the default database (Notification).
    TDatabaseList& dbs = Databases();
    std::lock_guard<std::recursive_mutex> guard(dbs.Lock);
    std::erase(dbs.List, this);
    if (dbs.Default == this)
        dbs.Default = nullptr;
}

TBTRVDatabase* TBTRVDatabase::DefaultDatabase()
{
    TDatabaseList& dbs = Databases();
    std::lock_guard<std::recursive_mutex> guard(dbs.Lock);
    if (!dbs.Default && !dbs.CreatingDefault) {
        dbs.CreatingDefault = true;
        auto* db = new TBTRVDatabase(nullptr);
        db->SetName(QStringLiteral("DefaultDatabase"));
        dbs.Default = db;
        dbs.CreatingDefault = false;
    }
    return dbs.Default;
}

TBTRVDatabase* TBTRVDatabase::ExistingDefaultDatabase()
{
    TDatabaseList& dbs = Databases();
    std::lock_guard<std::recursive_mutex> guard(dbs.Lock);
    return dbs.Default;
}

std::vector<TBTRVDatabase*> TBTRVDatabase::AllDatabases()
{
    TDatabaseList& dbs = Databases();
    std::lock_guard<std::recursive_mutex> guard(dbs.Lock);
    return dbs.List;
}

void TBTRVDatabase::FreeAll()
{
    for (TBTRVDatabase* db : AllDatabases()) {
        if (db->Owner())
            db->Disconnect();
        else
            delete db;
    }
}

void TBTRVDatabase::Loaded()
{
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

// ==== settings ==========================================================================================

QString TBTRVDatabase::FormatMessage(const QString& text) const
{
    return Name() + QStringLiteral(": ") + text + QStringLiteral("(") + FDatabaseName + QStringLiteral(").");
}

void TBTRVDatabase::SetDatabaseName(const QString& name)
{
    QString folder = name;
    // Folders written the Windows way still name our folders.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (folder == FDatabaseName)
        return;
    if (!HasState(csLoading))
        Disconnect();
    FDatabaseName = folder;
}

void TBTRVDatabase::SetTransactionFlags(TLockFlags flags)
{
    if (flags & tfMultiLock)
        flags &= ~tfSingleLock;
    FTransactionFlags = flags;
}

void TBTRVDatabase::SetClientID(int id)
{
    CloseTables();
    FClientID = id & 0xFFFF;
    btr::WriteU16(FClientIdBlock.data() + 14, uint16_t(FClientID));
}

QString TBTRVDatabase::ClientApp() const
{
    return QString(QChar(FClientIdBlock[12])) + QChar(FClientIdBlock[13]);
}

void TBTRVDatabase::SetClientApp(const QString& app)
{
    CloseTables();
    const QString two = QString(app + QStringLiteral("AA")).left(2);
    for (int i = 0; i < 2; ++i) {
        const char16_t c = two[i].unicode();
        FClientIdBlock[size_t(12 + i)] = c <= 64 || c > 255 ? 'A' : uint8_t(c);
    }
}

// ==== connecting =====================================================================================

void TBTRVDatabase::SetConnected(bool value)
{
    if (HasState(csLoading) || HasState(csReading)) {
        FStreamedConnected = value;
        return;
    }
    if (value == FConnected)
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

QString TBTRVDatabase::FolderFile(const QString& name) const
{
    return FileInFolder(FDatabaseName, name);
}

bool TBTRVDatabase::DictionaryExists() const
{
    if (FDatabaseName.isEmpty())
        return false;
    for (int kind : {int(ddkFile), int(ddkField), int(ddkIndex)})
        if (!QFileInfo(FolderFile(DDFFileName(kind))).isFile())
            return false;
    return true;
}

void TBTRVDatabase::Connect()
{
    FDictionaryError.clear();
    if (DictionaryExists()) {
        TBTRVTable* opening = nullptr;
        try {
            for (int kind : {int(ddkFile), int(ddkField), int(ddkIndex)}) {
                TBTRVTable* table = nullptr;
                OpenDDFTable(kind, table, FDatabaseName, FDDFVersion);
                FDictionary[size_t(kind)].reset(table);
                table->SetDatabase(this);
                table->SetFileOwner(kDDFOwner);
                opening = table;
                table->Open();
            }
            if (FUseExtFieldTypes) {
                TBTRVTable* table = nullptr;
                OpenDDFTable(ddkFieldExt, table, FDatabaseName, FDDFVersion);
                FDictionary[ddkFieldExt].reset(table);
                table->SetDatabase(this);
                if (QFileInfo(table->TableName()).isFile()) {
                    opening = table;
                    table->Open();
                } else {
                    FDictionary[ddkFieldExt].reset();
                    FUseExtFieldTypes = false;
                }
            }
        } catch (Exception& e) {
            // One message that names the dictionary file and what is wrong
            // with it, instead of the nameless table's status text.
            if (opening) {
                const int status = opening->LastStatus();
                const QString what = BtrieveStatusText(status);
                QString text = QStringLiteral("The dictionary file ") + opening->TableName() + QStringLiteral(" cannot be opened: ");
                if (!what.isEmpty() && status != 0)
                    text += what + QStringLiteral(" (Status: ") + QString::number(status) + QStringLiteral(")");
                else
                    text += e.Message();
                FDictionaryError = text;
                e.SetMessage(Name().isEmpty() ? text + QLatin1Char('.') : FormatMessage(text));
            }
            FreeDictionary();
            throw;
        } catch (...) {
            FreeDictionary();
            throw;
        }
    }
    FConnected = true;
}

void TBTRVDatabase::Disconnect()
{
    CloseTables();
    FreeDictionary();
    FConnected = false;
}

void TBTRVDatabase::FreeDictionary()
{
    for (auto& table : FDictionary)
        table.reset();
}

void TBTRVDatabase::LoadTableStructure(TBTRVTable* table)
{
    table->SetOffsets(foManual);
    LoadTableFromDDF(table, FileDDF(), FieldDDF(), IndexDDF(), FUseExtFieldTypes ? FieldExtDDF() : nullptr);
}

void TBTRVDatabase::RegisterTable(TBTRVTable* table)
{
    if (std::find(FTables.begin(), FTables.end(), table) == FTables.end())
        FTables.push_back(table);
}

void TBTRVDatabase::UnregisterTable(TBTRVTable* table)
{
    std::erase(FTables, table);
}

void TBTRVDatabase::CloseTables()
{
    const std::vector<TBTRVTable*> tables = FTables;
    for (TBTRVTable* table : tables) {
        // The dictionary tables stay open while the database is connected.
        bool dictionary = false;
        for (const auto& d : FDictionary)
            dictionary = dictionary || d.get() == table;
        if (!dictionary)
            table->Close();
    }
}

void RegisterBtrvDatabaseClasses()
{
    RegisterEnumType(TransactionTypeInfo());
    RegisterEnumType(DDFVersionInfo());
    RegisterEnumType(DDFPathsInfo());
    RegisterClass(TBTRVDatabase::StaticClassInfo());
}
