/*
 * Runs a dataset's statement against a shared file engine. Opening first has the engine load the
 * tables the statement reads, optionally under a scope that refuses changes. It then writes back
 * any changed rows and, when the engine names one target table and its columns, marks that table
 * as the write target. Each later post or delete is written back at once. Holding the engine by
 * shared pointer keeps its database alive for as long as the query.
 */
#include "data/connections/filesql/FileSqlQuery.h"

#include "data/connections/filesql/FileSqlEngine.h"
#include "data/connections/sqlite/ConnectionSQLite.h"

#include <optional>

const ClassInfo& TFileSqlQuery::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TFileSqlQuery, TSqlDataSet>(QStringLiteral("TFileSqlQuery")).BuildAbstract();
    return info;
}

TFileSqlQuery::TFileSqlQuery(TComponent* owner, std::shared_ptr<TFileSqlEngine> engine) : TSqlDataSet(owner)
{
    SetEngine(std::move(engine));
}

TFileSqlQuery::~TFileSqlQuery()
{
    // Closed and let go of while the engine (which may go with us) lives.
    CloseForDestruction();
    // Runs in the destructor body, while FEngine, a member destroyed only afterwards, still holds
    // the database the connection points at.
    SetConnection(nullptr);
}

void TFileSqlQuery::SetEngine(std::shared_ptr<TFileSqlEngine> engine)
{
    if (engine == FEngine)
        return;
    // An engine can only be swapped while the query is closed.
    CheckInactive();
    // The connection moves before FEngine is replaced, so the old engine and its database stay
    // alive until nothing points at them.
    SetConnection(engine ? &engine->Database() : nullptr);
    FEngine = std::move(engine);
}

void TFileSqlQuery::InternalOpen()
{
    if (FEngine)
        FEngine->LoadTablesFor(SQL(), FReadsOnly);
    try {
        // The scope lasts only for the base open; leaving the try block ends it, on an exception
        // as well.
        std::optional<TFileSqlEngine::TReadOnlyScope> readOnly;
        if (FEngine && FReadsOnly)
            readOnly.emplace(*FEngine);
        TSqlDataSet::InternalOpen();
    } catch (...) {
        if (FEngine)
            FEngine->WriteBackChanges();
        throw;
    }
    if (!FEngine)
        return;
    // A statement that changed rows (OpenQuery without SelectOnly) is
    // written like any other.
    FEngine->WriteBackChanges();
    QString table;
    QStringList columns;
    if (FEngine->FindWriteTarget(SQL(), table, columns))
        SetWriteTarget(table, columns);
}

bool TFileSqlQuery::GetCanModify() const
{
    // A detached engine, or no engine at all, makes the query read-only.
    return TSqlDataSet::GetCanModify() && FEngine && !FEngine->Detached();
}

void TFileSqlQuery::DoAfterPost()
{
    if (FEngine)
        FEngine->WriteBackChanges();
    TSqlDataSet::DoAfterPost();
}

void TFileSqlQuery::DoAfterDelete()
{
    if (FEngine)
        FEngine->WriteBackChanges();
    TSqlDataSet::DoAfterDelete();
}
