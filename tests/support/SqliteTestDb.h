#pragma once
// Makes a small SQLite database file for a test from its statements.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace lm::test {

// Creates the file and runs the statements in order; throws with the
// failing statement's error.
inline void CreateSqliteTestDb(const QString& fileName, const QStringList& statements)
{
    static int serial = 0;
    const QString name = QStringLiteral("test_sqlite_db_") + QString::number(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open())
            throw std::runtime_error("cannot create the test database");
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            if (!q.exec(statement))
                throw std::runtime_error(q.lastError().text().toStdString() + " in " + statement.toStdString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace lm::test
