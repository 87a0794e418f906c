// Runs a report whose page text is arbitrary bytes, over a small dataset
// named Data (fields Name, Grp, Amount). Whatever the text says (bands of
// any kind and nesting, columns, labels, side pages, page limits, sizes),
// the run ends with pages or with an error: no crash, no hang.

#include "engine/base/MessageBox.h"
#include "engine/datasets/ReportDataset.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentText.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <vector>

// The font configuration library keeps its caches in memory the leak checker
// cannot follow; they are not leaks of the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\n";
}

namespace {

class SilentPresenter : public IMessagePresenter
{
public:
    TModalResult ShowMessage(const QString&, const QString&, int buttons, int) override
    {
        return DefaultMessageResult(buttons);
    }
};

class RowsDataset : public TvxrDataset
{
public:
    explicit RowsDataset(TComponent* owner) : TvxrDataset(owner) { SetName(QStringLiteral("Data")); }
    int Position = 0;
    void BeginReport() override { Position = 0; }

protected:
    void DoFirst() override { Position = 0; }
    void DoNext() override
    {
        if (Position < kRows)
            ++Position;
    }
    bool GetEof() override { return Position >= kRows; }
    bool GetBof() override { return Position == 0; }
    bool GetNullValue(const QString&) override { return false; }
    Variant GetValue(const QString& field) override
    {
        if (field.compare(QLatin1String("Grp"), Qt::CaseInsensitive) == 0)
            return Variant(QString(QChar(u'A' + Position / 3)));
        if (field.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0)
            return Variant(Position * 2.5);
        return Variant(QStringLiteral("Name %1").arg(Position));
    }
    QString GetDisplayText(const QString& field, const QString&) override { return GetValue(field).toString(); }

private:
    static constexpr int kRows = 12;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_report_page";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    static SilentPresenter presenter;
    SetMessagePresenter(&presenter);

    TvxrReport report(nullptr);
    report.Printer()->SetFixedReferenceDpi(25, 25);
    report.AddDataset(new RowsDataset(&report));
    report.Page()->SetText(ComponentTextFromBytes(QByteArray(reinterpret_cast<const char*>(data), int(size))));
    try {
        report.PrepareReport();
    } catch (const Exception&) {
        // A clear error is a good answer to a broken page text.
    }
    if (report.IsDocumentOpen())
        report.Printer()->EndDoc();
    return 0;
}
