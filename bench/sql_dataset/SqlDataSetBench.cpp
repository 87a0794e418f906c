// Fetching, scanning and locating in a buffered SQLite query result:
// prints the time of each step and the bytes the rows take in memory.

#include "data/connections/sqlite/ConnectionSQLite.h"
#include "platform/dataset/DataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {
void MakeDatabase(const QString& file, int rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_make"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(40), placed DATE, "
                              "amount NUMERIC(10,2), weight REAL, note TEXT)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("Customer %1").arg(i % 997));
            q.bindValue(2, QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(3, (i % 10000) / 100.0);
            q.bindValue(4, i * 0.5);
            q.bindValue(5, i % 3 ? QVariant() : QVariant(QStringLiteral("note %1").arg(i)));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_make"));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    MakeDatabase(file, rows);

    TConnectionSQLite connection;
    connection.SetDatabaseName(file);
    connection.Connect();
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TDataSet> ds(connection.OpenQuery(nullptr, QStringLiteral("select * from orders"), nullptr));
    ds->Open();
    const qint64 fetchMs = t.elapsed();
    const qint64 bytes = static_cast<TSqlDataSet*>(ds.get())->BufferedBytes();

    t.restart();
    double sum = 0;
    int nulls = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        sum += ds->FieldByName(QStringLiteral("amount"))->AsFloat();
        nulls += ds->FieldByName(QStringLiteral("note"))->IsNull() ? 1 : 0;
    }
    const qint64 scanMs = t.elapsed();

    t.restart();
    const bool found = ds->Locate(QStringLiteral("customer"), Variant(QStringLiteral("customer 996")), loCaseInsensitive);
    const qint64 locateMs = t.elapsed();

    std::printf("rows %d\nfetch %lld ms\nheld %lld bytes (%.1f bytes per row)\nscan of 2 fields %lld ms (sum %.2f, nulls %d)\n"
                "locate %lld ms (found %d)\n",
                rows, (long long)fetchMs, (long long)bytes, double(bytes) / rows, (long long)scanMs, sum, nulls,
                (long long)locateMs, int(found));
    return 0;
}
