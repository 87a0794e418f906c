/*
 * Names a BDE database and hands out unopened BDE tables on it, sharing the missing-engine message
 * with the table dataset. Assign copies the database name from BDE sources and passes other
 * sources to the base. TableFileName picks each table's file by probing the folder on disk.
 */
#include "data/connections/bde/ConnectionBDE.h"

#include "data/connections/bde/BDETable.h"

#include <QFileInfo>

const ClassInfo& TConnectionBDE::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionBDE, TConnectionWithoutEngine>(QStringLiteral("TConnectionBDE"))
            .String(QStringLiteral("DatabaseName"), &TConnectionBDE::DatabaseName, &TConnectionBDE::SetDatabaseName)
            .Build();
    return info;
}

QString TConnectionBDE::MissingEngineMessage() const
{
    return BDEEngineMissingMessage();
}

void TConnectionBDE::Assign(const TPersistent* source)
{
    if (auto* other = ObjectCast<TConnectionBDE>(source)) {
        FDatabaseName = other->FDatabaseName;
        return;
    }
    TConnectionWithoutEngine::Assign(source);
}

QString TConnectionBDE::TableFileName(const QString& folder, const QString& tableName)
{
    // Backslashes become slashes and a trailing slash is added, so "C:\data" probes
    // "C:/data/orders.db"; an empty folder probes names relative to the working folder.
    QString dir = folder;
    dir.replace(u'\\', u'/');
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    // The extensions are tried in this order, so when both orders.db and orders.dbf exist the .db
    // file wins; only regular files count.
    for (const char* extension : {".db", ".dbf", ".txt"}) {
        const QString candidate = tableName + QLatin1String(extension);
        if (QFileInfo(dir + candidate).isFile())
            return candidate;
    }
    // When no candidate exists, the name is returned as given, without an extension.
    return tableName;
}

TDataSet* TConnectionBDE::OpenTable(TComponent* owner, const QString& tableName)
{
    auto table = std::make_unique<TBDETable>(owner);
    table->SetDatabaseName(FDatabaseName);
    // The table keeps the database name as written, while the folder probed is the expanded one.
    table->SetTableName(TableFileName(PrepareConnectionString(FDatabaseName), tableName));
    // The pointer is released to the caller; the owner is passed on to the table's constructor.
    return table.release();
}

void TConnectionBDE::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Database name: ") + FDatabaseName);
}
