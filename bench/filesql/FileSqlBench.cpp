// The text and XML connections' SQL engine: how fast tables load into it
// and how a report with a LOOKUP per record into a text table runs (every
// LOOKUP makes a new connection, so each one loads the table again).
//
//   bench_filesql [lines [records [lookup lines]]]
//
// lines: the text table (default 1,000,000), records: the XML table
// (default 100,000), lookup lines: the table LOOKUP reads (default 1,000);
// 0 leaves a part out.

#include "bench/filesql/OrdersXmlTable.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/txt/ConnectionTXT.h"
#include "data/connections/xml/ConnectionXML.h"
#include "data/report/LumariReport.h"
#include "engine/base/MessageBox.h"
#include "engine/pages/Printer.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the process: on a busy machine it says more than the
// wall clock.
double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open or a short write is only reported on stderr; the caller is not told, so the
    // benchmark carries on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A text table of ten fields: an id, names, numbers, a date, a flag.
void TextTable(TConnectionTXT& c, const QString& folder, int lines)
{
    // The buffer is reserved at about 80 bytes a line, so the append loop rarely reallocates; the
    // qsizetype cast keeps the product from overflowing int (1,000,000 lines reserve 80,000,000
    // bytes).
    QByteArray bytes;
    bytes.reserve(qsizetype(lines) * 80);
    for (int i = 1; i <= lines; ++i) {
        // Ten fields a line, in the order they are added below; for i = 1 the line is "1;Customer
        // 1;City 1;1;1.25;02.02.2024;T;Street 1;1;Note 1". The day stays in 01 to 28 and the month
        // in 01 to 09, so every date is valid.
        bytes += QByteArray::number(i) + ";Customer " + QByteArray::number(i) + ";City " + QByteArray::number(i % 97)
            + ";" + QByteArray::number(i % 1000) + ";" + QByteArray::number(i % 10000) + ".25;"
            + QByteArray::number(1 + i % 28).rightJustified(2, '0') + ".0" + QByteArray::number(1 + i % 9) + ".2024;"
            + (i % 2 ? "T" : "F") + ";Street " + QByteArray::number(i % 500) + ";" + QByteArray::number(i % 7)
            + ";Note " + QByteArray::number(i % 13) + "\r\n";
    }
    WriteFile(folder + QStringLiteral("/big.txt"), bytes);
    // The delimiter, decimal separator, date format and T/F flags set here must match how the
    // lines were written above.
    TTxtTable* t = c.Tables()->Add();
    t->SetFileName(QStringLiteral("big.txt"));
    t->SetDelimiter(u';');
    t->SetDecimalSeparator(u'.');
    t->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
    t->SetBoolTrue(QStringLiteral("T"));
    t->SetBoolFalse(QStringLiteral("F"));
    TTxtFields* f = t->Fields();
    f->AddField(QStringLiteral("Id"), tdtInteger, 10);
    f->AddField(QStringLiteral("Name"), tdtString, 30);
    f->AddField(QStringLiteral("City"), tdtString, 20);
    f->AddField(QStringLiteral("Qty"), tdtInteger, 6);
    f->AddField(QStringLiteral("Amount"), tdtFloat, 12);
    f->AddField(QStringLiteral("Day"), tdtDate, 10);
    f->AddField(QStringLiteral("Paid"), tdtBool, 1);
    f->AddField(QStringLiteral("Street"), tdtString, 30);
    f->AddField(QStringLiteral("Kind"), tdtInteger, 4);
    f->AddField(QStringLiteral("Note"), tdtString, 20);
}

// Reads the first field of the query's first row, which is the COUNT(*); the dataset is freed when
// the function returns.
int CountRows(TConnection& c, const QString& sql)
{
    std::unique_ptr<TDataSet> ds(c.OpenQuery(nullptr, sql, nullptr));
    ds->Open();
    return ds->Fields()[0]->AsInteger();
}

void TextLoad(const QString& folder, int lines)
{
    TConnectionTXT c;
    c.SetDatabase(folder);
    TextTable(c, folder, lines);
    auto start = Clock::now();
    double cpu = CpuSeconds();
    // The first query on the connection reads big.txt into the engine, so its time is printed as
    // the load time; the second query, on the same connection, then times only the query itself.
    const int all = CountRows(c, QStringLiteral("SELECT COUNT(*) FROM big"));
    const double load = SecondsSince(start);
    const double loadCpu = CpuSeconds() - cpu;
    start = Clock::now();
    // City 5 matches lines where i % 97 is 5, and Amount is i % 10000 plus 0.25, so both
    // conditions together select only part of those lines.
    const int some = CountRows(c, QStringLiteral("SELECT COUNT(*) FROM big WHERE City = 'City 5' AND Amount > 100"));
    const double query = SecondsSince(start);
    std::printf("text table, %d lines of 10 fields: loaded in %.2f s, %.2f s CPU (%.0f rows/s, %.0f per CPU second); "
                "SELECT with WHERE (%d rows) %.3f s\n",
                all, load, loadCpu, all / load, all / loadCpu, some, query);
}

void XmlLoad(const QString& folder, int records)
{
    // Record i holds id i, customer i % 1000, amount i % 5000 plus 0.5 and city i % 97; for i = 1
    // that is amount 1.5 and City 1.
    QByteArray bytes = "<?xml version=\"1.0\"?>\n<orders>\n";
    for (int i = 1; i <= records; ++i)
        bytes += "  <order id=\"" + QByteArray::number(i) + "\"><customer>Customer " + QByteArray::number(i % 1000)
            + "</customer><amount>" + QByteArray::number(i % 5000) + ".5</amount><city>City " + QByteArray::number(i % 97)
            + "</city></order>\n";
    bytes += "</orders>\n";
    WriteFile(folder + QStringLiteral("/orders.xml"), bytes);
    TConnectionXML c;
    c.SetDatabase(folder);
    AddOrdersXmlTable(c);
    auto start = Clock::now();
    const double cpu = CpuSeconds();
    // The dataset stays open until the function returns, and the COUNT below runs while it is
    // still open.
    std::unique_ptr<TDataSet> table(c.OpenTable(nullptr, QStringLiteral("orders")));
    const double load = SecondsSince(start);
    const double loadCpu = CpuSeconds() - cpu;
    start = Clock::now();
    // Every amount is at least 0.5, so the WHERE keeps every record and the count equals the
    // records written.
    const int all = CountRows(c, QStringLiteral("SELECT COUNT(*) FROM orders WHERE amount >= 0"));
    const double query = SecondsSince(start);
    std::printf("XML table, %d records: read into its dataset in %.2f s (%.2f s CPU); first query (reads it again "
                "into the engine) %.2f s\n",
                all, load, loadCpu, query);
}

QString LookupPage()
{
    // The band loops over Orders, and each record's label looks up Name in Cust where Id equals
    // that record's CustId; each doubled quote stands for one quote inside the quoted Expression
    // value.
    return QStringLiteral(
        "object Form1: TForm\n"
        "  object vxrPage1: TvxrPage\n"
        "    object Rows: TvxrBand\n"
        "      Top = 0\n      MMHeight = 40\n      BandType = btLoop\n      Dataset = 'Orders'\n"
        "      object Id: TvxrDBText\n        Dataset = 'Orders'\n        DataField = 'Id'\n      end\n"
        "      object Who: TvxrExprLabel\n        MMLeft = 300\n        MMWidth = 800\n"
        "        Expression = 'LOOKUP(''Cust''; ''Id''; ''Name''; [Orders.CustId])'\n      end\n"
        "    end\n"
        "  end\n"
        "end\n");
}

void LookupReport(const QString& folder, int records, int customers)
{
    QByteArray orders, cust;
    // CustId is 1 + i % customers, always between 1 and customers, so every LOOKUP finds a line;
    // with 1,000 customers, i = 999 gives 1000 and i = 1000 gives 1.
    for (int i = 1; i <= records; ++i)
        orders += QByteArray::number(i) + ";" + QByteArray::number(1 + i % customers) + "\r\n";
    for (int i = 1; i <= customers; ++i)
        cust += QByteArray::number(i) + ";Customer " + QByteArray::number(i) + ";City " + QByteArray::number(i % 50)
            + "\r\n";
    WriteFile(folder + QStringLiteral("/orders.txt"), orders);
    WriteFile(folder + QStringLiteral("/cust.txt"), cust);
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    // The query names must match the page's Dataset 'Orders' and the LOOKUP's 'Cust'; each table's
    // file and SQL use the lowercase name, matching the files written above.
    for (const QString& name : {QStringLiteral("Orders"), QStringLiteral("Cust")}) {
        TReportQuery* q = report.Queries()->Add();
        q->SetName(name);
        q->SetConnectionType(QStringLiteral("TConnectionTXT"));
        // The cast relies on SetConnectionType having just chosen the text connection.
        auto* c = ObjectCast<TConnectionTXT>(q->Connection());
        c->SetDatabase(folder);
        TTxtTable* t = c->Tables()->Add();
        t->SetFileName(name.toLower() + QStringLiteral(".txt"));
        t->SetDelimiter(u';');
        t->Fields()->AddField(QStringLiteral("Id"), tdtInteger, 10);
        if (name == QLatin1String("Orders")) {
            t->Fields()->AddField(QStringLiteral("CustId"), tdtInteger, 10);
        } else {
            t->Fields()->AddField(QStringLiteral("Name"), tdtString, 30);
            t->Fields()->AddField(QStringLiteral("City"), tdtString, 20);
        }
        q->SQL()->SetText(QStringLiteral("SELECT * FROM ") + name.toLower());
    }
    report.Page()->SetText(LookupPage());
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    // The time covers opening both datasets, building the pages and ending the document, so every
    // LOOKUP is inside it.
    report.OpenDatasets();
    report.PrepareReport();
    report.Printer()->EndDoc();
    const double total = SecondsSince(start);
    std::printf("report of %d records with a LOOKUP each into a %d-line text table: %.2f s, %.2f s CPU (%d pages, "
                "%.0f records/s)\n",
                records, customers, total, CpuSeconds() - cpu, report.Printer()->PageCount(), records / total);
}

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QGuiApplication is constructed, because the platform plugin is
    // chosen then; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TConsoleMessagePresenter console;
    // LookupReport picks its connection by class name, so registration comes before any part runs.
    RegisterConnections();
    // atoi gives 0 for text that is not a number, and 0 or a negative value leaves that part out.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int records = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int lookupLines = argc > 3 ? std::atoi(argv[3]) : 1000;
    // All parts share one temporary folder under distinct file names, and it is removed with its
    // files when main returns.
    QTemporaryDir folder;
    if (lines > 0)
        TextLoad(folder.path(), lines);
    if (records > 0)
        XmlLoad(folder.path(), records);
    if (lookupLines > 0)
        LookupReport(folder.path(), 10000, lookupLines);
    return 0;
}
