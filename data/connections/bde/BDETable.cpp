/*
 * Defines a table dataset for BDE databases that only keeps its database and table names. Opening
 * always raises the missing-engine error, so no row is ever read.
 */
#include "data/connections/bde/BDETable.h"

#include "platform/core/Exceptions.h"

QString BDEEngineMissingMessage()
{
    return QStringLiteral("The BDE engine is not available on this system.");
}

const ClassInfo& TBDETable::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TBDETable, TRowCursorDataSet>(QStringLiteral("TBDETable"))
            .String(QStringLiteral("DatabaseName"), &TBDETable::DatabaseName, &TBDETable::SetDatabaseName)
            .String(QStringLiteral("TableName"), &TBDETable::TableName, &TBDETable::SetTableName)
            .Build();
    return info;
}

TBDETable::TBDETable(TComponent* owner) : TRowCursorDataSet(owner) {}

std::unique_ptr<TRecordBuffer> TBDETable::AllocRecordBuffer()
{
    // An empty buffer is enough, since no row is ever read into it.
    return std::make_unique<TRecordBuffer>();
}

void TBDETable::InternalOpen()
{
    throw EDatabaseError(BDEEngineMissingMessage());
}
