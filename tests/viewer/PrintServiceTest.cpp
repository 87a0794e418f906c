// The viewer on a real print server (the tests' own cupsd): a printer that
// is removed after it was chosen, and a print service that stops, end the
// print with their reason; the list then shows the printers there are, and
// nothing reaches the server's queue.

#include "engine/output_widgets/QtPrintJob.h"
#include "tests/engine/output_widgets/PrivatePrintServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/viewer/ViewerRig.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kPdfDriver = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

TEST(ViewerPrintService, APrinterThatWentAndAServiceThatStoppedEndThePrintWithTheirReason)
{
    printtest::TPrivatePrintServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_TRUE(server.AddPrinter(QStringLiteral("Office"), kPdfDriver, QStringLiteral("office.pdf"))
        && server.AddPrinter(QStringLiteral("Spare"), kPdfDriver, QStringLiteral("spare.pdf")))
        << server.Error().toStdString();
    QTemporaryDir spool; // the job's document is drawn in the temporary folder
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(spool.path()));

    ViewerRig rig(std::make_shared<TQtPrintJobSystem>());
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    form.ePrinter->setCurrentIndex(form.ePrinter->findText(QStringLiteral("Office")));
    ASSERT_EQ(form.ePrinter->currentText(), QStringLiteral("Office"));

    // Removed after it was chosen: neither preview nor print go on with it.
    ASSERT_TRUE(server.Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Office")}));
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_EQ(ViewerRig::PrinterItems(form), QStringList {QStringLiteral("Spare")});
    form.ePrinter->addItem(QStringLiteral("Office")); // as the list showed it
    form.ePrinter->setCurrentIndex(1);
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_EQ(rig.Messages().Errors(),
        (QStringList {QStringLiteral("Can't find printer Office"), QStringLiteral("Can't find printer Office")}));
    EXPECT_EQ(ViewerRig::PrinterItems(form), QStringList {QStringLiteral("Spare")});
    EXPECT_TRUE(server.JobStates().isEmpty());

    // The list read again: the printer there is prints.
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_EQ(rig.Messages().Errors().size(), 2);
    EXPECT_TRUE(server.WaitUntilIdle());
    EXPECT_EQ(server.JobStates(), QStringList {QStringLiteral("completed")});
    EXPECT_TRUE(QFile::exists(server.OutputFile(QStringLiteral("spare.pdf"))));

    // The service stops: its reason, and nothing printed.
    QFile::remove(server.OutputFile(QStringLiteral("spare.pdf")));
    server.Stop();
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    const QStringList errors = rig.Messages().Errors();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("The print service at ")));
    EXPECT_TRUE(errors[2].endsWith(QStringLiteral(" does not answer. Is it running?")));
    EXPECT_TRUE(ViewerRig::PrinterItems(form).isEmpty());
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_FALSE(QFile::exists(server.OutputFile(QStringLiteral("spare.pdf"))));
    // No job document is left behind.
    EXPECT_TRUE(QDir(spool.path()).entryList({QStringLiteral("lumari-print-*")}, QDir::Files).isEmpty());
    qputenv("TMPDIR", oldTemp);
}

// A print service that runs but has no printer: Print says so instead of
// naming a printer with an empty name, and nothing reaches the queue.
TEST(ViewerPrintService, ARunningServiceWithNoPrintersSaysNoPrinterIsInstalled)
{
    printtest::TPrivatePrintServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    QTemporaryDir spool;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(spool.path()));

    ViewerRig rig(std::make_shared<TQtPrintJobSystem>());
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    EXPECT_TRUE(ViewerRig::PrinterItems(form).isEmpty());
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_EQ(rig.Messages().Errors(), QStringList {QStringLiteral("No printer is installed.")});
    // Preview needs no printer.
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_EQ(rig.Messages().Errors().size(), 1);
    EXPECT_TRUE(server.JobStates().isEmpty());
    EXPECT_TRUE(QDir(spool.path()).entryList({QStringLiteral("lumari-print-*")}, QDir::Files).isEmpty());
    qputenv("TMPDIR", oldTemp);
}

} // namespace
