// An XML table of many records queried through the XML connection, beside
// a floor: Qt's stream reader reading the same records into a vector. Each
// side runs in a process of its own, so each peak memory is its own; the
// sides alternate and their processor seconds are compared (on a busy
// machine the wall clock says little).
//
//   bench_xml_table [records [runs]]      both sides, side by side (default 1,000,000
//                                         records, 5 runs of each), then elements of
//                                         many attributes
//   bench_xml_table records engine|floor folder  one side: "<cpu seconds> <peak KB> <rows>"

#include "bench/filesql/OrdersXmlTable.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/xml/ConnectionXML.h"
#include "engine/base/MessageBox.h"
#include "platform/dataset/Field.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void WriteOrders(const QString& path, int records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n");
    QByteArray chunk;
    for (int i = 1; i <= records; ++i) {
        chunk += "  <order id=\"" + QByteArray::number(i) + "\"><customer>Customer " + QByteArray::number(i % 1000)
            + "</customer><amount>" + QByteArray::number(i % 5000) + ".5</amount><city>City "
            + QByteArray::number(i % 97) + "</city></order>\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    chunk += "</orders>\n";
    file.write(chunk);
}

// The floor: the records read by Qt's stream reader into a vector.
long long Floor(const QString& path)
{
    struct Order
    {
        int Id = 0;
        QString Customer;
        double Amount = 0;
        QString City;
    };
    std::vector<Order> orders;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader reader(&file);
    Order current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        if (name == QLatin1String("order")) {
            current = Order{};
            current.Id = reader.attributes().value(QLatin1String("id")).toInt();
        } else if (name == QLatin1String("customer")) {
            current.Customer = reader.readElementText();
        } else if (name == QLatin1String("amount")) {
            current.Amount = reader.readElementText().toDouble();
        } else if (name == QLatin1String("city")) {
            current.City = reader.readElementText();
            orders.push_back(std::move(current));
        }
    }
    return (long long)orders.size();
}

// The connection's way: the table read into the SQL engine by the first query.
long long Engine(const QString& folder)
{
    TConnectionXML c;
    c.SetDatabase(folder);
    AddOrdersXmlTable(c);
    std::unique_ptr<TDataSet> ds(c.OpenQuery(nullptr, QStringLiteral("SELECT COUNT(*) FROM orders"), nullptr));
    ds->Open();
    return ds->Fields()[0]->AsLargeInt();
}

// Elements of N attributes each, read as records through the connection:
// how long it takes (processor seconds), or how long refusing them takes.
void Attributes(const QString& folder, int elements, int count)
{
    QByteArray element = "<r";
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    element += "/>";
    const QByteArray xml = "<o>" + element.repeated(elements) + "</o>";
    QFile file(folder + QStringLiteral("/attributes.xml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return;
    file.close();
    TConnectionXML c;
    c.SetDatabase(folder);
    TXmlTable* t = c.Tables()->Add();
    t->SetFileName(QStringLiteral("attributes.xml"));
    t->SetRoot(QStringLiteral("/o"));
    t->SetRecordNode(QStringLiteral("/o/r"));
    t->SetAttributesAsFields(true);
    t->Fields()->AddField(QStringLiteral("a1"), tdtString, 10);
    const double start = CpuSeconds();
    QString outcome = QStringLiteral("read");
    try {
        std::unique_ptr<TDataSet> ds(c.OpenTable(nullptr, QStringLiteral("attributes")));
    } catch (const Exception& e) {
        outcome = QStringLiteral("refused");
    }
    std::printf("%d element(s) of %d attributes (%lld KB): %s in %.3f CPU s\n", elements, count,
                (long long)xml.size() / 1024, qPrintable(outcome), CpuSeconds() - start);
}

struct Figures
{
    double Seconds = 0;
    long PeakKb = 0;
    long long Rows = 0;
};

Figures RunSide(const QString& program, int records, const QString& side, const QString& folder)
{
    QProcess p;
    p.start(program, {QString::number(records), side, folder});
    p.waitForFinished(-1);
    Figures f;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 3) {
        f.Seconds = parts[0].toDouble();
        f.PeakKb = parts[1].toLong();
        f.Rows = parts[2].toLongLong();
    } else {
        std::fprintf(stderr, "%s side failed: %s\n", qPrintable(side), p.readAllStandardError().constData());
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 3) {
        // One side, in this process.
        QGuiApplication app(argc, argv);
        TConsoleMessagePresenter console;
        RegisterConnections();
        const QString side = QString::fromLocal8Bit(argv[2]);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        const double start = CpuSeconds();
        const long long rows = side == QLatin1String("floor") ? Floor(folder + QStringLiteral("/orders.xml")) : Engine(folder);
        const double seconds = CpuSeconds() - start;
        std::printf("%.3f %ld %lld\n", seconds, PeakKilobytes(), rows);
        return rows == records ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (records == 0) {
        // Only the elements of many attributes.
        Attributes(folder.path(), 200, 9999);
        return 0;
    }
    WriteOrders(folder.filePath(QStringLiteral("orders.xml")), records);
    const qint64 size = QFile(folder.filePath(QStringLiteral("orders.xml"))).size();
    // Paired runs; the medians are reported.
    std::vector<Figures> floors, engines;
    for (int run = 0; run < runs; ++run) {
        floors.push_back(RunSide(QCoreApplication::applicationFilePath(), records, QStringLiteral("floor"), folder.path()));
        engines.push_back(RunSide(QCoreApplication::applicationFilePath(), records, QStringLiteral("engine"), folder.path()));
    }
    const auto median = [](std::vector<Figures> v, auto key) {
        std::sort(v.begin(), v.end(), [&](const Figures& a, const Figures& b) { return key(a) < key(b); });
        return key(v[v.size() / 2]);
    };
    const auto seconds = [](const Figures& f) { return f.Seconds; };
    const auto peak = [](const Figures& f) { return double(f.PeakKb); };
    const double fs = median(floors, seconds), es = median(engines, seconds);
    const double fm = median(floors, peak) / 1024, em = median(engines, peak) / 1024;
    std::printf("XML table of %d records (%.0f MB), SELECT COUNT(*) through the XML connection: %.2f CPU s, %.0f MB peak "
                "(rows %lld)\n",
                records, size / 1048576.0, es, em, engines.front().Rows);
    std::printf("floor, Qt's stream reader into a vector:                                %.2f CPU s, %.0f MB peak (rows %lld)\n",
                fs, fm, floors.front().Rows);
    // Each run's engine beside the floor run just before it.
    std::vector<double> timeRatios, memoryRatios;
    for (size_t i = 0; i < engines.size(); ++i) {
        if (floors[i].Seconds > 0 && floors[i].PeakKb > 0) {
            timeRatios.push_back(engines[i].Seconds / floors[i].Seconds);
            memoryRatios.push_back(double(engines[i].PeakKb) / double(floors[i].PeakKb));
        }
    }
    const auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("ratio (median of the paired runs): %.2f x the time, %.2f x the memory\n", middle(timeRatios),
                middle(memoryRatios));
    for (const int count : {1000, 10000, 100000})
        Attributes(folder.path(), 1, count);
    Attributes(folder.path(), 200, 9999);
    return 0;
}
