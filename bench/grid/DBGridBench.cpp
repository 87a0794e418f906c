// The data grid over a large query: opens a 100,000-row SQLite query in
// TvxDBGrid, paints the first page, scrolls to the end and paints, then
// re-runs the query with a quick-filter condition, printing each step's
// time and the peak memory of the process. Runs on the offscreen platform.
// Usage: bench_grid [rows]

#include "data/connections/sqlite/ConnectionSQLite.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "ui/grid/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The database and query live in an inner scope so that they are destroyed before removeDatabase;
// otherwise Qt warns that the connection is still in use.
void MakeDatabase(const QString& file, int rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_grid"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(20), "
                              "since DATE, balance REAL)"));
        // A single transaction around all inserts avoids a separate commit for every row, which in
        // SQLite would dominate the time.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO customers VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("Customer %1").arg(i));
            q.bindValue(2, QStringLiteral("City %1").arg(i % 50));
            // Dates are written as ISO text with two-digit month and day; for i = 13 that is
            // 2024-02-14.
            q.bindValue(3, QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(4, i * 0.25);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_grid"));
}

// Peak resident memory of the process in MiB (VmHWM).
double PeakMiB()
{
    // This works only where /proc exists and returns 0 elsewhere. A line such as "VmHWM:  204800
    // kB" loses its label, keeps the first number in kB and divides it by 1024, giving 200.0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void Report(const char* step, qint64 ms)
{
    std::printf("%-34s %7lld ms   peak %7.1f MiB\n", step, static_cast<long long>(ms), PeakMiB());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.db"));
    MakeDatabase(file, rows);
    std::printf("bench_grid: %d rows\n", rows);

    TConnectionSQLite connection;
    connection.SetDatabaseName(file);
    connection.Connect();
    const QString sql = QStringLiteral("select * from customers order by id");
    QElapsedTimer t;
    t.start();
    // The timer starts before the query is created, so the first figure covers creating and
    // opening it.
    std::unique_ptr<TDataSet> query(connection.OpenQuery(nullptr, sql, nullptr));
    TDataSource source(nullptr);
    source.SetDataSet(query.get());
    TvxDBGrid grid;
    grid.resize(800, 600);
    query->Open();
    Report("open the query (fetch every row)", t.elapsed());
    t.restart();
    // The grid is attached only after the open, so the next figure counts only showing and
    // painting.
    grid.SetDataSource(&source);
    grid.show();
    // grab renders the widget into a pixmap, which forces a full paint even on the offscreen
    // platform.
    grid.grab();
    Report("show and paint the first page", t.elapsed());

    t.restart();
    query->Last();
    grid.grab();
    Report("scroll to the end and paint", t.elapsed());

    t.restart();
    // The handler turns each quick-filter entry into a LIKE condition on its field with the
    // entry's From text, then reruns the same SQL with those conditions.
    grid.OnQuickFilter = [&](TvxDBGrid* sender) {
        TLumariFilterItems filters;
        for (int i = 0; i < sender->QuickFilter().Count(); ++i) {
            auto item = std::make_unique<TLumariFilterItem>();
            item->FieldName = sender->QuickFilter().Items(i)->FieldName;
            item->FieldType = ftString;
            item->Operator = lfoLike;
            item->Value = sender->QuickFilter().Items(i)->From;
            filters.push_back(std::move(item));
        }
        connection.ReopenQuery(query.get(), sql, nullptr, &filters);
        return true;
    };
    query->First();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // Each character is sent with its upper-case code as the key, because Qt's letter key codes
    // are the upper-case letters.
    for (QChar c : QStringLiteral("Customer 99"))
        grid.SendKey(int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    grid.ApplyQuickFilter();
    grid.grab();
    Report("quick filter re-query and paint", t.elapsed());
    std::printf("rows after the filter: %d\n", query->RecordCount());
    return 0;
}
