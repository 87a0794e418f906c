#include "SqliteFixture.h"

#include "tests/support/SqliteTestDb.h"

SqliteFixture::SqliteFixture(const QStringList& statements)
{
    lm::test::CreateSqliteTestDb(FileName(), statements);
}

SqliteFixture::~SqliteFixture() = default;

std::unique_ptr<TConnectionSQLite> SqliteFixture::Connect() const
{
    auto c = std::make_unique<TConnectionSQLite>();
    c->SetDatabaseName(FileName());
    c->Connect();
    return c;
}

QStringList OrdersSchema()
{
    return {
        QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(30), city TEXT, vip BOOLEAN, "
                       "since DATE, balance NUMERIC(10,2), rating REAL)"),
        QStringLiteral("INSERT INTO customers VALUES (1, 'Alpha', 'Brno', 1, '2020-01-15', 12.5, 4.5)"),
        QStringLiteral("INSERT INTO customers VALUES (2, 'Beta O''Neil', 'Praha', 0, '2021-06-30', 100, 3.25)"),
        QStringLiteral("INSERT INTO customers VALUES (3, 'Gamma', NULL, NULL, NULL, NULL, NULL)"),
        QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, placed DATETIME, at TIME, "
                       "amount DECIMAL(12,2), note VARCHAR(10))"),
        QStringLiteral("INSERT INTO orders VALUES (10, 1, '2024-01-31 12:30:00', '08:15:00', 99.99, 'first')"),
        QStringLiteral("INSERT INTO orders VALUES (11, 1, '2024-02-01 00:00:00', '23:59:59', 1.5, 'a much longer note')"),
        QStringLiteral("INSERT INTO orders VALUES (12, 2, '2024-03-15 09:00:00', NULL, 10, NULL)"),
    };
}
