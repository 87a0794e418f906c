// Print jobs on Qt's printer, checked on a printer that writes a PDF file.

#include "PdfTools.h"
#include "engine/output/Printing.h"
#include "engine/output/PdfEditPrompt.h"
#include "engine/output_widgets/PrinterProperties.h"
#include "engine/output_widgets/QtPrintJob.h"
#include "platform/ini/WriteGate.h"
#include "tests/engine/output/OutputTestSupport.h"
#include "tests/support/ScriptedWindows.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace outtest;

namespace {

// A test printer whose jobs go through Qt's printer into a PDF file.
class TFilePrinterSystem : public TTestPrinterSystem, public IPrintJobSource
{
public:
    // The printer writes one PDF to `file` at `dpi`. One printer named "File" with a single A4
    // paper is registered so the store has a printer and a paper to choose. The paper sizes are in
    // tenths of a millimetre, as the custom paper check below shows: 1000 by 1500 comes out as 100
    // by 150 mm.
    explicit TFilePrinterSystem(const QString& file, int dpi = 600)
    {
        FPrinter.setOutputFormat(QPrinter::PdfFormat);
        FPrinter.setOutputFileName(file);
        FPrinter.setResolution(dpi);
        TPrinter p;
        p.Name = QStringLiteral("File");
        p.Papers = {{9, QStringLiteral("A4"), 2100, 2970}};
        AddPrinter(p);
    }
    // Every job wraps the same FPrinter, so a test can read its copy count after the job is done.
    std::unique_ptr<IPrintJob> CreatePrintJob() override { return std::make_unique<TQtPrintJob>(&FPrinter); }
    QPrinter FPrinter{QPrinter::HighResolution};
};

// Gives the text of one page with runs of whitespace collapsed to single blanks, so line breaks
// from text extraction do not affect the comparisons.
QString PageLine(const QString& pdf, int page)
{
    return pdftools::PdfText(pdf, page, page).simplified();
}

} // namespace

TEST(QtPrintJob, SidesBecomePagesOfTheJob)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    // The store holds the printer system through a shared pointer, and the test keeps its own
    // pointer so it can read FPrinter after printing.
    auto system = std::make_shared<TFilePrinterSystem>(file);
    auto store = StoreWithPages(system, 3);
    store->SetTitle(QStringLiteral("Invoices"));
    store->SetCopies(2);
    store->SetCollate(true);
    store->SetPagesToPrint(QStringLiteral("2-3"));
    // Two collated copies of pages 2–3 must come out as four pages, in the order 2, 3, 2, 3.
    Print(*store);
    EXPECT_TRUE(pdftools::QpdfCheck(file));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Pages")), QStringLiteral("4"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Title")), QStringLiteral("Invoices"));
    EXPECT_EQ(PageLine(file, 1), QStringLiteral("Page 2"));
    EXPECT_EQ(PageLine(file, 2), QStringLiteral("Page 3"));
    EXPECT_EQ(PageLine(file, 3), QStringLiteral("Page 2"));
    EXPECT_EQ(PageLine(file, 4), QStringLiteral("Page 3"));
    // Copies are ours: the device prints one of each side.
    EXPECT_EQ(system->FPrinter.copyCount(), 1);
}

// Large type stays text in the job a printer gets, at a printer's fine
// resolution too (a 36 pt title is 600 device pixels high at 1200 dpi).
TEST(QtPrintJob, LargeTextStaysTextAtAnyPrinterResolution)
{
    // Each pass uses a fresh folder and file, so one resolution cannot see the other's output.
    for (const int dpi : {300, 1200}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("job.pdf"));
        auto system = std::make_shared<TFilePrinterSystem>(file, dpi);
        TvxPrinter store(nullptr);
        store.SetPrinterSystem(system);
        store.BeginDoc();
        int y = 100;
        for (const int size : {8, 15, 16, 28, 36}) {
            store.Font()->SetName(QStringLiteral("Arial"));
            store.Font()->SetSize(size);
            store.Canvas()->TextOut(100, y, QStringLiteral("Size%1").arg(size));
            y += 600;
        }
        store.EndDoc();
        Print(store);
        // Text extraction finds a word only if it reached the PDF as text. A size drawn as an
        // image would be missing from the line.
        EXPECT_EQ(PageLine(file, 1).toStdString(), "Size8 Size15 Size16 Size28 Size36") << dpi << " dpi";
    }
}

// Printing to a file writes it as an export would: never over a file the
// run reads (here one it holds open, as a database).
TEST(QtPrintJob, PrintingToAFileTheRunReadsIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.db"));
    QFile db(file);
    // The file stays open read-write for the whole test, so the run reads the very file the
    // printer is told to write.
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    db.write("data");
    db.flush();
    auto system = std::make_shared<TFilePrinterSystem>(file);
    auto store = StoreWithPages(system, 1);
    // Print must throw EWriteRefused. Reaching the next line means the job went ahead.
    try {
        Print(*store);
        ADD_FAILURE() << "printed over the file";
    } catch (const EWriteRefused& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot write \"%1\": the report reads it: %1.").arg(file));
    }
    // Reads the file back from its start to show the refused job left its bytes untouched.
    db.seek(0);
    EXPECT_EQ(db.readAll(), "data");
}

TEST(QtPrintJob, TheSetupReachesThePrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TPrintJobSetup setup;
    setup.Title = QStringLiteral("T");
    setup.PaperCode = 11;   // A5
    setup.Orientation = poLandscape;
    setup.Duplex = true;
    // ApplySetup is static and works on any QPrinter, so no job or printer system is needed here.
    TQtPrintJob::ApplySetup(printer, setup);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    // (a printer that writes a PDF file has no duplex unit to set)
    EXPECT_EQ(printer.docName(), QStringLiteral("T"));

    // A custom paper of 1000 by 1500 in tenths of a millimetre must reach the printer as 100 by
    // 150 mm, within half a millimetre.
    setup.PaperCode = 256;
    setup.CustomPaper = true;
    setup.PaperWidth = 1000;
    setup.PaperHeight = 1500;
    setup.Orientation = poPortrait;
    TQtPrintJob::ApplySetup(printer, setup);
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), 100, 0.5);
    EXPECT_NEAR(mm.height(), 150, 0.5);
}

TEST(PdfEditInputForm, EditsTheTextOfAField)
{
    // The runner takes over the modal windows shown while it lives, handing each to the next
    // handler given with Expect.
    lm::test::TScriptedModalRunner runner;
    InstallPdfEditInputForm();
    const TPdfEditTextPrompt prompt = PdfEditTextPrompt();
    ASSERT_TRUE(prompt);
    QString text = QStringLiteral("old");
    runner.Expect<TPdfEditInputForm>([](TPdfEditInputForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Insert text"));
        // The old text starts selected, so typing replaces it rather than adding to it.
        EXPECT_TRUE(form.eText()->textCursor().hasSelection());
        form.eText()->setPlainText(QStringLiteral("new text"));
        QTest::mouseClick(form.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    // OK returns true and writes the edited text back through the reference.
    EXPECT_TRUE(prompt(text, false, taLeftJustify));
    EXPECT_EQ(text, QStringLiteral("new text"));
    // Closing the form without OK must return false and leave the text as it was.
    runner.Expect<TPdfEditInputForm>([](TPdfEditInputForm& form) { form.close(); });
    QString other = QStringLiteral("keep");
    EXPECT_FALSE(prompt(other, true, taCenter));
    EXPECT_EQ(other, QStringLiteral("keep"));
    // Clears the global prompt so that later tests do not get this form.
    SetPdfEditTextPrompt(nullptr);
}
