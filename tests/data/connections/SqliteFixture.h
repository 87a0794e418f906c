#pragma once
// A small SQLite database in a private folder, made for each test.

#include "data/connections/sqlite/ConnectionSQLite.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SqliteFixture
{
public:
    // Runs the statements against a new database file "test.db".
    explicit SqliteFixture(const QStringList& statements);
    ~SqliteFixture();

    QString Folder() const { return FDir.path(); }
    QString FileName() const { return FDir.filePath(QStringLiteral("test.db")); }
    // A connected connection to the file.
    std::unique_ptr<TConnectionSQLite> Connect() const;

private:
    QTemporaryDir FDir;
};

// The orders sample: customers and orders with typed columns.
QStringList OrdersSchema();
