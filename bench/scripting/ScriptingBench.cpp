// What the bindings cost a report script: filling and reading a memory
// table through the dataset members, a record band whose script event sets
// a label per record, and reading a large XML file. Prints rows or
// megabytes per second.

#include "engine/base/MessageBox.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"
#include "engine/scripting/NativeXml.h"
#include "engine/scripting/ScriptBindings.h"
#include "engine/textdata/TxtDataset.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>

namespace {

class QuietPresenter : public IMessagePresenter
{
public:
    TModalResult ShowMessage(const QString& text, const QString&, int buttons, int) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return DefaultMessageResult(buttons);
    }
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::unique_ptr<TvxrReport> MakeReport(const QString& bands, const QString& code)
{
    auto report = std::make_unique<TvxrReport>(nullptr);
    report->Printer()->SetFixedReferenceDpi(254, 254);
    TvxrMemTable* table = report->MemTables()->Add();
    table->SetName("Items");
    table->Fields()->AddField("Name", tdtString, 20);
    table->Fields()->AddField("Qty", tdtInteger, 8);
    report->CreateMemDatasets();
    report->Page()->SetText("object Form1: TForm\n  object vxrPage1: TvxrPage\n    PageSettings.PageSize = psA4\n"
                            + bands + "  end\nend\n");
    report->Code()->SetText(code);
    return report;
}

void FillAndRead(int rows)
{
    auto report = MakeReport(QString(), QStringLiteral(R"(var i, sum: Integer;
begin
  for i := 1 to %1 do
  begin
    Items.Insert; Items.SetValue('Name', 'item ' + IntToStr(i)); Items.SetValue('Qty', i mod 100); Items.Post;
  end;
  Items.First;
  while not Items.Eof do
  begin
    sum := sum + Items.Value('Qty');
    Items.Next;
  end;
end.
)").arg(rows));
    const auto start = std::chrono::steady_clock::now();
    report->PrepareReport();
    const double s = Seconds(start);
    report->Printer()->EndDoc();
    std::printf("memory table through the script: %d rows filled and read in %.3f s (%.0f rows/s)\n", rows, s,
                rows / s);
}

void EventPerRecord(int rows)
{
    const QString bands = QStringLiteral(
        "    object Rows: TvxrBand\n      MMHeight = 40\n      BandType = btLoop\n      Dataset = 'Items'\n"
        "      OnPrint = RowPrint\n"
        "      object Cell: TvxrLabel\n        Caption = 'x'\n      end\n    end\n");
    auto report = MakeReport(bands, QStringLiteral(R"(var i: Integer;
procedure RowPrint;
begin
  Cell.Caption := Items.Value('Name') + ' / ' + IntToStr(Rows.DetailNum);
end;
begin
  for i := 1 to %1 do begin Items.Insert; Items.SetValue('Name', 'n' + IntToStr(i)); Items.Post; end;
  Items.First;
end.
)").arg(rows));
    const auto start = std::chrono::steady_clock::now();
    report->PrepareReport();
    const double s = Seconds(start);
    std::printf("record band with a script event: %d records, %d pages in %.3f s (%.0f records/s)\n", rows,
                report->Printer()->PageCount(), s, rows / s);
    report->Printer()->EndDoc();
}

void ReadXml(int records)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xml");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n");
    for (int i = 0; i < records; ++i)
        f.write(QStringLiteral("  <item id=\"%1\"><name>Item number %1</name><qty>%2</qty></item>\n")
                    .arg(i)
                    .arg(i % 100)
                    .toUtf8());
    f.write("</items>\n");
    f.close();
    const double mb = double(f.size()) / (1024.0 * 1024.0);
    // Qt's reader alone, for comparison.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        f.close();
        const auto bare = std::chrono::steady_clock::now();
        QXmlStreamReader reader(data);
        while (!reader.atEnd())
            reader.readNext();
        std::printf("XML file: Qt's reader alone %.3f s\n", Seconds(bare));
    }
    TNativeXml doc;
    const auto start = std::chrono::steady_clock::now();
    doc.LoadFromFile(path);
    const double load = Seconds(start);
    const auto find = std::chrono::steady_clock::now();
    const TXmlNode* last = doc.Root()->Nodes(doc.Root()->NodeCount() - 1)->FindNode("qty");
    const double lookup = Seconds(find);
    std::printf("XML file: %.1f MB, %d records read in %.3f s (%.1f MB/s); last lookup %s in %.6f s\n", mb, records,
                load, mb / load, last ? "found" : "missing", lookup);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QuietPresenter presenter;
    MessagePresenterScope scope(&presenter);
    InstallScriptBindings();
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == "table") {
        FillAndRead(20000);
        FillAndRead(100000);
    }
    if (only.isEmpty() || only == "event")
        EventPerRecord(10000);
    if (only.isEmpty() || only == "xml")
        ReadXml(200000);
    return 0;
}
