#include "data/connections/filesql/FileSqlConnection.h"

#include "data/connections/SqlQueryBinding.h"
#include "data/connections/filesql/FileSqlQuery.h"
#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// The engines of lookups, most recently used first. LOOKUP makes a new
// connection for every value; sharing the engine spares reading the
// table again each time (the engine reads a file again once it changed).
struct TLookupEngines
{
    static constexpr size_t MaxEngines = 4;
    // Engines that hold more rows are not kept.
    static constexpr qint64 MaxRows = 250000;
    std::vector<std::pair<QString, std::shared_ptr<TFileSqlEngine>>> Items;
};

TLookupEngines& LookupEngines()
{
    static TLookupEngines engines;
    static const bool cleared = [] {
        // The engines' databases go while Qt's SQL layer is still there.
        qAddPostRoutine([] { LookupEngines().Items.clear(); });
        return true;
    }();
    (void)cleared;
    return engines;
}

// The path with its links resolved when it lies inside the folder (links
// that stay inside are followed); nothing when a link leads out of it, or
// points nowhere. A path whose folder does not exist is taken as it is:
// nothing can be read there.
std::optional<QString> ResolvedInside(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return path;
    const QFileInfo file(path);
    QString real = file.canonicalFilePath();
    if (real.isEmpty()) {
        if (file.isSymLink())
            return std::nullopt;
        // A file not there (yet): where its folder really is.
        const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return path;
        real = parent + u'/' + file.fileName();
    }
    if (real != root && !real.startsWith(root.endsWith(u'/') ? root : root + u'/'))
        return std::nullopt;
    return real;
}

} // namespace

const ClassInfo& TFileSqlConnection::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TFileSqlConnection, TConnection>(QStringLiteral("TFileSqlConnection"))
            .String(QStringLiteral("Database"), &TFileSqlConnection::Database, &TFileSqlConnection::SetDatabase)
            .BuildAbstract();
    return info;
}

TFileSqlConnection::TFileSqlConnection() = default;

TFileSqlConnection::~TFileSqlConnection()
{
    ReleaseEngine();
}

void TFileSqlConnection::SetDatabase(const QString& value)
{
    if (value == FDatabase)
        return;
    FDatabase = value;
    ReleaseEngine();
}

QString TFileSqlConnection::DatabaseFolder()
{
    QString folder = PrepareConnectionString(FDatabase);
    folder.replace(u'\\', u'/');
    return folder;
}

QString TFileSqlConnection::TableFilePath(const QString& fileName, QString& error)
{
    error.clear();
    QString folder = DatabaseFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QString name = fileName;
    name.replace(u'\\', u'/');
    // Only a name inside the folder: never an absolute one (or a drive),
    // and never one whose ".." parts climb out of it.
    const bool absolute = name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':');
    const QString inside = QDir::cleanPath(name);
    const QString path = folder + name;
    const std::optional<QString> resolved = ResolvedInside(folder, path);
    if (absolute || inside == QLatin1String("..") || inside.startsWith(QLatin1String("../")) || !resolved) {
        error = QStringLiteral("Table file %1 must be in the database folder.").arg(fileName);
        return QString();
    }
    return *resolved;
}

QStringList TFileSqlConnection::InputFiles()
{
    QStringList files;
    for (const TFileSqlEngine::TTable& table : EngineTables())
        if (!table.SourceFile.isEmpty())
            files << table.SourceFile;
    return files;
}

QString TFileSqlConnection::TableFilePath(const QString& fileName)
{
    QString error;
    const QString path = TableFilePath(fileName, error);
    if (!error.isEmpty())
        throw Exception(error);
    return path;
}

void TFileSqlConnection::Connect()
{
    const QString folder = DatabaseFolder();
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("%1 doesn't exists.").arg(folder));
}

QString TFileSqlConnection::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM [") + tableName + u']';
}

std::shared_ptr<TFileSqlEngine> TFileSqlConnection::Engine()
{
    // A connection that serves report queries never writes its files.
    if (!FEngine)
        FEngine = std::make_shared<TFileSqlEngine>(EngineTables(), EngineWritesBack() && !QueryOnly());
    return FEngine;
}

void TFileSqlConnection::ReleaseEngine()
{
    if (!FEngine)
        return;
    FEngine->Detach();
    FEngine.reset();
}

TDataSet* TFileSqlConnection::OpenQuery(TComponent* owner, const QString& sql, const TLumariParams* params, bool)
{
    const QString statement = CheckSelectOnly(sql);
    std::unique_ptr<TFileSqlQuery> query(Engine()->NewQuery(owner, statement));
    // The engine itself refuses a report query that would change a table
    // (and so its file), and runs it while its database refuses changes.
    query->SetReadsOnly(SelectOnly() || QueryOnly());
    AssignParams(query.get(), params);
    return query.release();
}

void TFileSqlConnection::AssignParams(TDataSet* dataSet, const TLumariParams* params)
{
    if (params)
        SetSqlParamValues(*CheckedSqlQuery<TFileSqlQuery>(dataSet), params);
}

void TFileSqlConnection::ReopenQuery(TDataSet* dataSet, const QString& sql, const TLumariParams* params,
                                     const TLumariFilterItems* filters)
{
    const QString filtered = FilteredQueryText(sql, filters);
    TFileSqlQuery* query = CheckedSqlQuery<TFileSqlQuery>(dataSet);
    query->Close();
    // A query of an engine the connection let go of moves to the current one.
    query->SetEngine(Engine());
    OpenSqlQueryWithFilters(*query, filtered, params, filters);
}

std::shared_ptr<TFileSqlEngine> TFileSqlConnection::LookupEngine()
{
    std::vector<TFileSqlEngine::TTable> tables = EngineTables();
    const QString key = ClassName() + QChar(0x1c) + TFileSqlEngine::KeyOf(tables);
    auto& items = LookupEngines().Items;
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->first == key) {
            std::rotate(items.begin(), it, it + 1);
            return items.front().second;
        }
    auto engine = std::make_shared<TFileSqlEngine>(std::move(tables), false);
    engine->SetFollowsFiles(true);
    items.insert(items.begin(), {key, engine});
    if (items.size() > TLookupEngines::MaxEngines)
        items.pop_back();
    return engine;
}

void TFileSqlConnection::LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                                     const TLumariParams* params, Variant& value)
{
    // A connection that has read its tables looks up in them; one that has
    // not shares the lookup engine of its tables.
    const std::shared_ptr<TFileSqlEngine> engine = FEngine ? FEngine : LookupEngine();
    {
        std::unique_ptr<TFileSqlQuery> query(engine->NewQuery(nullptr, KeyedQueryText(sql, keyField)));
        query->SetReadsOnly(true);
        AssignParams(query.get(), params);
        query->Open();
        value = query->IsEmpty() ? Variant::null() : query->FieldByName(resultField)->AsVariant();
    }
    if (engine->FollowsFiles() && engine->FilledRows() > TLookupEngines::MaxRows)
        std::erase_if(LookupEngines().Items, [&](const auto& item) { return item.second == engine; });
}
