#pragma once
// A small SQLite database made for one test, with a connection to it.

#include "data/connections/sqlite/ConnectionSQLite.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace lm::test {

class GridDb
{
public:
    explicit GridDb(const QStringList& statements)
    {
        const QString name = QStringLiteral("griddb_") + QString::number(quintptr(this));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(FileName());
            if (!db.open())
                throw std::runtime_error("cannot create the test database");
            for (const QString& statement : statements) {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    throw std::runtime_error(q.lastError().text().toStdString() + " in " + statement.toStdString());
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    QString FileName() const { return FDir.filePath(QStringLiteral("grid.db")); }
    std::unique_ptr<TConnectionSQLite> Connect() const
    {
        auto c = std::make_unique<TConnectionSQLite>();
        c->SetDatabaseName(FileName());
        c->Connect();
        return c;
    }

private:
    QTemporaryDir FDir;
};

// Customers with text, integer, float and date columns.
inline QStringList CustomersSchema()
{
    return {
        QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(30), city VARCHAR(20), "
                       "since DATE, balance REAL, note BLOB)"),
        QStringLiteral("INSERT INTO customers VALUES (1, 'Alpha', 'Brno', '2020-01-15', 12.5, NULL)"),
        QStringLiteral("INSERT INTO customers VALUES (2, 'Beta', 'Praha', '2021-06-30', 100, NULL)"),
        QStringLiteral("INSERT INTO customers VALUES (3, 'Abacus', 'Brno', '2022-03-01', 7.25, NULL)"),
    };
}

} // namespace lm::test
