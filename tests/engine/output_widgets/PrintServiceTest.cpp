// Printing through a real print server: the tests' own cupsd with a printer
// that writes PDF files ("Office", margins of 18 and 36 points) and a
// PostScript printer with a duplex unit ("Duplex"). Reports go through the
// whole path of the programs: printer system, page store, Qt's printer and
// the print service.

#include "PdfTools.h"
#include "PrivatePrintServer.h"
#include "engine/output/Printing.h"
#include "engine/output_widgets/PrinterProperties.h"
#include "engine/output_widgets/QtPrintJob.h"
#include "platform/core/Exceptions.h"
#include "tests/engine/output/OutputTestSupport.h"
#include "tests/support/ScriptedWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace outtest;
using printtest::TPrivatePrintServer;

namespace {

// AddPrinter passes a driver that starts with '/' as a PPD file (-P) and anything else as a model
// name (-m). So the first goes as a file and the second as a drv: model.
const QString kPdfDriver = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
const QString kPostScriptDriver = QStringLiteral("drv:///sample.drv/generic.ppd");

} // namespace

class PrintService : public ::testing::Test
{
protected:
    // One server serves the whole suite. The && chain stops at the first failing step, and
    // FStarted records the outcome so that each test's SetUp fails with the server's error instead
    // of each test failing on its own.
    static void SetUpTestSuite()
    {
        FServer = new TPrivatePrintServer;
        FStarted = FServer->Start() &&
                   FServer->AddPrinter(QStringLiteral("Office"), kPdfDriver, QStringLiteral("office.pdf"),
                                       {QStringLiteral("PageSize=A4")}) &&
                   FServer->AddPrinter(QStringLiteral("Duplex"), kPostScriptDriver, QStringLiteral("duplex.ps"),
                                       {QStringLiteral("PageSize=A4"), QStringLiteral("Option1=True")});
    }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FStarted) << FServer->Error().toStdString();
        ASSERT_TRUE(FSpoolDir.isValid());
        // The job's document is drawn in the temporary folder: this test's own.
        FOldTemp = qgetenv("TMPDIR");
        // TearDown restores the old value. SpoolFiles then checks this folder for leftovers after
        // every job.
        qputenv("TMPDIR", QFile::encodeName(FSpoolDir.path()));
        // Each test gets a fresh printer system, so a printer chosen in one test does not carry
        // over.
        FSystem = std::make_shared<TQtPrintJobSystem>();
    }
    void TearDown() override { qputenv("TMPDIR", FOldTemp); }

    // A report of `pages` pages ("Page n") on the named printer.
    std::unique_ptr<TvxPrinter> Report(const QString& printer, int pages)
    {
        auto store = StoreWithPages(FSystem, pages);
        // Throws EPrinter when the server no longer has the printer, as the removed-printer test
        // checks.
        SelectPrinterByName(*store, printer);
        // The title reaches the printed PDF's Title entry.
        store->SetTitle(QStringLiteral("Orders"));
        return store;
    }

    // Prints and waits for the job to leave the server's queue.
    void PrintAndWait(TvxPrinter& store)
    {
        Print(store);
        ASSERT_TRUE(FServer->WaitUntilIdle()) << "the job did not leave the queue";
        // Once the job has left the queue, nothing the job drew may be left in the temporary
        // folder.
        EXPECT_TRUE(SpoolFiles().isEmpty()) << SpoolFiles().join(u' ').toStdString();
    }

    QStringList SpoolFiles() const
    {
        // Hidden is included so that leftover dot files also count.
        return QDir(FSpoolDir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    static QString Output(const QString& name) { return FServer->OutputFile(name); }

    // "Page n" of each page of the printed PDF, joined by spaces ("-" for a
    // blank page).
    static QString PagesOf(const QString& pdf)
    {
        const int count = pdftools::PdfInfoValue(pdf, QStringLiteral("Pages")).toInt();
        QStringList pages;
        for (int i = 1; i <= count; ++i) {
            const QString text = pdftools::PdfText(pdf, i, i).simplified();
            // Each page's text is "Page n", so section 1 keeps just n: "Page 2" gives "2". A page
            // with no text gives "-".
            pages << (text.isEmpty() ? QStringLiteral("-") : text.section(u' ', 1));
        }
        return pages.join(u' ');
    }

    static QByteArray ReadAll(const QString& file)
    {
        QFile f(file);
        // An unreadable file gives an empty array, which the duplex test asserts against.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline TPrivatePrintServer* FServer = nullptr;
    static inline bool FStarted = false;
    QTemporaryDir FSpoolDir;
    QByteArray FOldTemp;
    std::shared_ptr<TQtPrintJobSystem> FSystem;
};

TEST_F(PrintService, PrintersTheirPapersAndUnprintableMarginsComeFromTheServer)
{
    // The list shows the server's two printers by name, Duplex before Office.
    EXPECT_EQ(FSystem->Printers(), (QStringList{QStringLiteral("Duplex"), QStringLiteral("Office")}));
    FSystem->SelectPrinter(int(FSystem->Printers().indexOf(QStringLiteral("Office"))));
    EXPECT_EQ(FSystem->DeviceName(), QStringLiteral("Office"));

    bool a4 = false, a5 = false, letter = false;
    for (const TPrinterPaper& p : FSystem->Papers()) {
        // Paper codes 9, 11 and 1 are A4, A5 and letter, with sizes in 0.1 mm.
        a4 = a4 || (p.Code == 9 && p.Width == 2100 && p.Height == 2970);
        a5 = a5 || (p.Code == 11 && p.Width == 1480 && p.Height == 2100);
        letter = letter || (p.Code == 1 && p.Width == 2159 && p.Height == 2794);
    }
    EXPECT_TRUE(a4 && a5 && letter);

    // The driver's printable area of A4 is 18 points in from the sides and
    // 36 from the top and bottom.
    const TPrinterOffsets o = FSystem->Offsets();
    // Offsets are in device dots. At 300 dpi, for example, 18 points is 75 dots, and the printable
    // width is 595 - 2 × 18 = 559 points.
    const int dpi = FSystem->DpiX();
    EXPECT_NEAR(o.PhysicalOffsetX, 18.0 * dpi / 72, 2);
    EXPECT_NEAR(o.PhysicalOffsetY, 36.0 * dpi / 72, 2);
    EXPECT_NEAR(o.PhysicalWidth, 595.0 * dpi / 72, 4);
    EXPECT_NEAR(o.HorzRes, (595.0 - 36) * dpi / 72, 4);
    EXPECT_NEAR(o.VertRes, (842.0 - 72) * dpi / 72, 4);

    const QPrinterInfo duplex = QPrinterInfo::printerInfo(QStringLiteral("Duplex"));
    // The "Duplex" printer was added with Option1=True, its duplex unit, which is why it offers
    // long-edge two-sided printing.
    EXPECT_TRUE(duplex.supportedDuplexModes().contains(QPrinter::DuplexLongSide));
}

TEST_F(PrintService, TheSelectionFollowsItsPrinterWhenTheListChanges)
{
    FSystem->SelectPrinter(int(FSystem->Printers().indexOf(QStringLiteral("Office"))));
    // Office is at index 1 because Duplex comes before it.
    ASSERT_EQ(FSystem->PrinterIndex(), 1);
    // A printer added ahead of the chosen one moves it down the list.
    ASSERT_TRUE(FServer->AddPrinter(QStringLiteral("Annex"), kPdfDriver, QStringLiteral("annex.pdf")));
    const QStringList printers = FSystem->Printers();
    ASSERT_EQ(printers, (QStringList{QStringLiteral("Annex"), QStringLiteral("Duplex"), QStringLiteral("Office")}));
    // The index tracks the printer by name: "Annex" sorts first, which moves Office from index 1
    // to 2.
    EXPECT_EQ(FSystem->PrinterIndex(), 2);
    EXPECT_EQ(FSystem->DeviceName(), QStringLiteral("Office"));
    EXPECT_FALSE(FSystem->Papers().empty());
    // Taking it away moves the chosen printer back up.
    ASSERT_TRUE(FServer->Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Annex")}));
    EXPECT_EQ(FSystem->Printers().size(), 2);
    EXPECT_EQ(FSystem->PrinterIndex(), 1);
}

TEST_F(PrintService, CopiesCollationAndPageRangesReachTheOutput)
{
    struct TCase
    {
        int Copies;
        bool Collate;
        const char* Range;
        const char* Pages;
    };
    // With collation a two-copy range prints "2 3 2 3". Without it each page repeats in place,
    // giving "2 2 3 3".
    const TCase cases[] = {
        {1, false, "", "1 2 3"},
        {2, true, "2-3", "2 3 2 3"},
        {2, false, "2-3", "2 2 3 3"},
        {1, false, "1,3", "1 3"},
        {3, false, "3", "3 3 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pages);
        // Removing the old output keeps a file from an earlier case from passing this one.
        QFile::remove(Output(QStringLiteral("office.pdf")));
        auto store = Report(QStringLiteral("Office"), 3);
        store->SetCopies(c.Copies);
        store->SetCollate(c.Collate);
        store->SetPagesToPrint(QString::fromLatin1(c.Range));
        PrintAndWait(*store);
        const QString pdf = Output(QStringLiteral("office.pdf"));
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_EQ(PagesOf(pdf).toStdString(), c.Pages);
        EXPECT_EQ(pdftools::PdfInfoValue(pdf, QStringLiteral("Title")), QStringLiteral("Orders"));
    }
    // PreserveJobHistory keeps finished jobs on the server, so this covers every job printed so
    // far in the suite.
    for (const QString& state : FServer->JobStates())
        EXPECT_EQ(state, QStringLiteral("completed"));
}

TEST_F(PrintService, PaperIsMatchedToThePrintersOwn)
{
    struct TCase
    {
        TPaperSize Size;
        int Width, Height;   // 0.1 mm, custom sizes only
        const char* PageSize;
    };
    const TCase cases[] = {
        {psA4, 0, 0, "595 x 842 pts (A4)"},
        {psA5, 0, 0, "420 x 595 pts (A5)"},
        {psLetter, 0, 0, "612 x 792 pts (letter)"},
        // A size the printer does not have goes out on its default paper.
        {psCustom, 1000, 1500, "595 x 842 pts (A4)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PageSize);
        QFile::remove(Output(QStringLiteral("office.pdf")));
        auto store = Report(QStringLiteral("Office"), 1);
        store->PageSettings()->SetPageSize(c.Size);
        if (c.Size == psCustom) {
            store->PageSettings()->SetPageWidth(c.Width);
            store->PageSettings()->SetPageHeight(c.Height);
        }
        PrintAndWait(*store);
        const QString pdf = Output(QStringLiteral("office.pdf"));
        EXPECT_EQ(pdftools::PdfInfoValue(pdf, QStringLiteral("Page size")).toStdString(), c.PageSize);
        EXPECT_EQ(PagesOf(pdf).toStdString(), "1");
    }
}

TEST_F(PrintService, ADuplexPrinterGetsTwoSidedJobsWithTheBlankBackOfAnOddCopy)
{
    QFile::remove(Output(QStringLiteral("duplex.ps")));
    auto store = Report(QStringLiteral("Duplex"), 3);
    store->SetDuplex(true);
    store->SetCopies(2);
    store->SetCollate(true);
    PrintAndWait(*store);
    const QByteArray ps = ReadAll(Output(QStringLiteral("duplex.ps")));
    ASSERT_FALSE(ps.isEmpty());
    EXPECT_TRUE(ps.contains("<</Duplex true/Tumble false>>setpagedevice"));
    // Each copy of three pages takes four sides, so the second copy starts on
    // a sheet of its own.
    EXPECT_EQ(ps.count("%%Page: "), 8);

    QFile::remove(Output(QStringLiteral("duplex.ps")));
    auto simplex = Report(QStringLiteral("Duplex"), 3);
    PrintAndWait(*simplex);
    const QByteArray one = ReadAll(Output(QStringLiteral("duplex.ps")));
    EXPECT_FALSE(one.contains("<</Duplex true"));
    // Without SetDuplex the same printer gets one-sided output, with no duplex request and just
    // the 3 pages.
    EXPECT_EQ(one.count("%%Page: "), 3);
}

namespace {

// Jobs on Qt's printer that stop the printer from taking jobs once the
// first side is drawn: a printer failing while the report is printed.
class TFailingJobSystem : public TQtPrintJobSystem
{
public:
    explicit TFailingJobSystem(TPrivatePrintServer& server) : FServer(server) {}
    std::unique_ptr<IPrintJob> CreatePrintJob() override
    {
        class TJob : public TQtPrintJob
        {
        public:
            TJob(QPrinter* p, TPrivatePrintServer& server) : TQtPrintJob(p), FServer(server) {}
            void NewPage() override
            {
                // Every NewPage first makes the server reject jobs for Office. If that command
                // fails, the test stops with the tool's output as an EPrinter.
                if (!FServer.Run(QStringLiteral("cupsreject"), {QStringLiteral("Office")}))
                    throw EPrinter(FServer.Error());
                TQtPrintJob::NewPage();
            }

        private:
            TPrivatePrintServer& FServer;
        };
        // Printer() is the base system's QPrinter, so the job draws through the same Qt printer as
        // an ordinary job.
        return std::make_unique<TJob>(Printer(), FServer);
    }

private:
    TPrivatePrintServer& FServer;
};

} // namespace

TEST_F(PrintService, APrinterThatFailsMidJobAbortsTheJobWithAClearError)
{
    const int jobsBefore = int(FServer->JobStates().size());
    QFile::remove(Output(QStringLiteral("office.pdf")));
    auto system = std::make_shared<TFailingJobSystem>(*FServer);
    auto store = StoreWithPages(system, 3);
    SelectPrinterByName(*store, QStringLiteral("Office"));
    std::vector<int> sent;
    store->OnPageSentToPrinter = [&sent](TObject*, int page) { sent.push_back(page); };
    try {
        Print(*store);
        ADD_FAILURE() << "the job was reported as printed";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message().toStdString(), "Printer Office did not take the job: "
                                             "Destination \"Office\" is not accepting jobs.");
    }
    // The server is shared by the suite, so Office must take jobs again before the next test runs.
    ASSERT_TRUE(FServer->Run(QStringLiteral("cupsaccept"), {QStringLiteral("Office")}));
    EXPECT_TRUE(FServer->WaitUntilIdle());
    EXPECT_EQ(FServer->JobStates().size(), jobsBefore);   // nothing was queued
    // OnPageSentToPrinter may fire only for pages the server accepted.
    EXPECT_TRUE(sent.empty()) << "pages reported as sent that the server never took";
    EXPECT_FALSE(QFile::exists(Output(QStringLiteral("office.pdf"))));
    EXPECT_TRUE(SpoolFiles().isEmpty()) << SpoolFiles().join(u' ').toStdString();
}

TEST_F(PrintService, PagesCountAsSentOnceTheServerTookTheJob)
{
    auto store = Report(QStringLiteral("Office"), 3);
    std::vector<int> sent;
    int queuedWhenReported = -1;
    const int jobsBefore = int(FServer->JobStates().size());
    store->OnPageSentToPrinter = [&](TObject*, int page) {
        if (sent.empty())
            queuedWhenReported = int(FServer->JobStates().size()) - jobsBefore;
        sent.push_back(page);
    };
    PrintAndWait(*store);
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queuedWhenReported, 1);
}

TEST_F(PrintService, APrinterRemovedAfterItWasChosenIsNotPrintedTo)
{
    ASSERT_TRUE(FServer->AddPrinter(QStringLiteral("Gone"), kPdfDriver, QStringLiteral("gone.pdf")));
    auto store = Report(QStringLiteral("Gone"), 2);
    // The printer is removed after the store has chosen it, so only Print can notice it is gone.
    ASSERT_TRUE(FServer->Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Gone")}));
    const int jobsBefore = int(FServer->JobStates().size());
    try {
        Print(*store);
        ADD_FAILURE() << "printed to a printer that is gone";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message().toStdString(), "Can't find printer Gone");
    }
    EXPECT_EQ(FServer->JobStates().size(), jobsBefore);
    EXPECT_TRUE(SpoolFiles().isEmpty());
    // Choosing it by name says the same.
    EXPECT_THROW(SelectPrinterByName(*store, QStringLiteral("Gone")), EPrinter);
}

TEST_F(PrintService, PropertiesStartFromTheReportsPaperAndTheChoiceReachesTheJob)
{
    // Expect queues a script for the next TPrinterPropertiesForm shown modally, and
    // ShowPrinterProperties then opens that form and runs it.
    lm::test::TScriptedModalRunner runner;
    struct TCase
    {
        const char* Printer;
        bool DuplexOffered;
        uint16_t ChosenPaper;   // 0: keep the report's
        bool TwoSided;
        TPaperSize PageSize;
        const char* Media;
        const char* Sides;
    };
    const TCase cases[] = {
        {"Duplex", true, 0, true, psA4, "A4", "two-sided-long-edge"},
        {"Office", true, 11, false, psA5, "A5", "one-sided"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Printer);
        auto store = Report(QString::fromLatin1(c.Printer), 2);
        store->PageSettings()->SetPageSize(psA4);
        runner.Expect<TPrinterPropertiesForm>([&](TPrinterPropertiesForm& form) {
            // The report's paper, and two-sided printing where the printer has it.
            EXPECT_EQ(form.ChosenPaper().Code, 9);
            EXPECT_TRUE(form.cbPaper()->currentText().startsWith(QStringLiteral("A4")));
            EXPECT_EQ(form.cbDuplex()->isEnabled(), c.DuplexOffered);
            EXPECT_FALSE(form.cbDuplex()->isChecked());
            if (c.ChosenPaper != 0) {
                int index = -1;
                // Selects each paper in turn until the chosen code matches, so the combo is left
                // on that paper. The ASSERT only ends the lambda; a missing paper then fails the
                // later checks.
                for (int i = 0; i < form.cbPaper()->count() && index < 0; ++i) {
                    form.cbPaper()->setCurrentIndex(i);
                    if (form.ChosenPaper().Code == c.ChosenPaper)
                        index = i;
                }
                ASSERT_GE(index, 0);
            }
            if (c.TwoSided) {
                form.cbDuplex()->setFocus();
                // Space on the focused check box ticks it as a user would.
                QTest::keyClick(form.cbDuplex(), Qt::Key_Space);
            }
            QTest::mouseClick(form.btnOk(), Qt::LeftButton);
        });
        ShowPrinterProperties(*store);
        EXPECT_EQ(store->PageSettings()->PageSize(), c.PageSize);
        EXPECT_EQ(store->Duplex(), c.TwoSided);
        PrintAndWait(*store);
        // media and sides are read back from the server's record of the newest job, so they show
        // what the job asked for, not what the store holds.
        EXPECT_EQ(FServer->LatestJobAttribute("media").toStdString(), c.Media);
        EXPECT_EQ(FServer->LatestJobAttribute("sides").toStdString(), c.Sides);
    }
}
