// The printer list of the viewer: the saved choice, the fall-back to the
// default printer, a start without printers, and Print on the chosen one.

#include "data/report/LumariReport.h"
#include "engine/base/FileUtils.h"
#include "engine/pages/Printer.h"
#include "engine/pages/PrinterSystem.h"
#include "engine/report/Report.h"
#include "platform/emf/Metafile.h"
#include "tests/viewer/ViewerRig.h"

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each case builds a fresh printer list and rig, so a choice saved by one case cannot carry into
// the next; "Chosen" is the item the combo box must show once the form has started.
TEST(ViewerPrinters, TheSavedPrinterIsChosenElseTheDefaultElseTheFirst)
{
    struct TCase
    {
        const char* What;
        // An empty Saved writes nothing to the user ini, which tests a missing key rather than a
        // key with an empty value.
        QString Saved; // empty: no ini value
        // -1 is passed straight to SetDefaultPrinter, so the system reports no default printer and
        // the first item is expected.
        int Default; // index of the default printer; -1: none
        QString Chosen;
    };
    const std::vector<TCase> cases = {
        {"nothing saved: the default", QString(), 1, QStringLiteral("Second")},
        {"saved and installed", QStringLiteral("First"), 1, QStringLiteral("First")},
        {"saved but gone: the default", QStringLiteral("Gone"), 1, QStringLiteral("Second")},
        {"names differ in case: gone", QStringLiteral("first"), 1, QStringLiteral("Second")},
        {"gone and no default: the first", QStringLiteral("Gone"), -1, QStringLiteral("First")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto printers = ViewerRig::TestPrinters();
        printers->SetDefaultPrinter(c.Default);
        ViewerRig rig(printers);
        // With a saved name the ini is written before Start, so the form reads it while filling
        // the list.
        if (!c.Saved.isEmpty())
            IniWriteString(
                ViewerRig::UserIni(), QStringLiteral("Settings"), QStringLiteral("Printer"), c.Saved);
        TMainForm& form = rig.Start();
        EXPECT_EQ(ViewerRig::PrinterItems(form), (QStringList {QStringLiteral("First"), QStringLiteral("Second")}));
        // The "first" case expects "Second": the saved name is matched case-sensitively, so a
        // spelling that differs only in case counts as gone and the default wins.
        EXPECT_EQ(form.ePrinter->currentText(), c.Chosen);
    }
}

TEST(ViewerPrinters, PrintSendsEveryPageToTheChosenPrinter)
{
    auto printers = ViewerRig::TestPrinters();
    ViewerRig rig(printers);
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    // The default ("Second", 300 dpi) is chosen; the user picks "First".
    form.ePrinter->setFocus();
    // The default Second sits at index 1, so one Up key moves the choice to First at index 0.
    QTest::keyClick(form.ePrinter, Qt::Key_Up);
    ASSERT_EQ(form.ePrinter->currentText(), QStringLiteral("First"));
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_TRUE(rig.Messages().Messages().empty());
    ASSERT_EQ(printers->Jobs().size(), 1u);
    const auto& job = *printers->Jobs()[0];
    // Two sides, because Band2 of the report breaks onto a second page.
    EXPECT_EQ(job.Sides.size(), 2u);
    EXPECT_TRUE(job.Ended);
    // First keeps the test printer's standard resolution while Second is set to 300, so 600 here
    // shows the job went to First and not to the default.
    EXPECT_EQ(job.DpiX, 600);
    EXPECT_EQ(printers->DeviceName(), QStringLiteral("First"));
    EXPECT_EQ(rig.Previews, 0);

    // Ctrl+P prints again, on the printer chosen now.
    form.ePrinter->setFocus();
    QTest::keyClick(form.ePrinter, Qt::Key_Down);
    // Ctrl+P goes to the form, not to the combo box, after Down has moved the choice back to
    // Second; the 300 dpi below confirms it.
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(printers->Jobs().size(), 2u);
    EXPECT_EQ(printers->Jobs()[1]->Sides.size(), 2u);
    EXPECT_EQ(printers->Jobs()[1]->DpiX, 300);
}

TEST(ViewerPrinters, APrinterThatVanishedStopsPreviewAndPrintWithItsName)
{
    auto printers = ViewerRig::TestPrinters();
    ViewerRig rig(printers);
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    // Another name in the list than the system knows now.
    form.ePrinter->setItemText(form.ePrinter->currentIndex(), QStringLiteral("Unplugged"));
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    // The list was read again: the printers there are, the default chosen.
    EXPECT_EQ(ViewerRig::PrinterItems(form), (QStringList {QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_EQ(form.ePrinter->currentText(), QStringLiteral("Second"));
    // Preview read the list again and undid the first rename, so the name is changed once more
    // before Print.
    form.ePrinter->setItemText(form.ePrinter->currentIndex(), QStringLiteral("Unplugged"));
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    // Two equal errors: one from Preview and one from Print, each naming the printer the list
    // showed.
    EXPECT_EQ(rig.Messages().Errors(),
        (QStringList {
            QStringLiteral("Can't find printer Unplugged"), QStringLiteral("Can't find printer Unplugged")}));
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_TRUE(printers->Jobs().empty());
}

TEST(ViewerPrinters, PrintStartsFromTheReportsCopiesNotFromAnEarlierPreviewPrint)
{
    auto printers = ViewerRig::TestPrinters();
    ViewerRig rig(printers);
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    // The preview's Print dialog printed three collated copies.
    rig.OnPreview = [](TvxrReport* report) {
        report->Printer()->SetCopies(3);
        report->Printer()->SetCollate(true);
    };
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    ASSERT_EQ(rig.Previews, 1);
    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_TRUE(rig.Messages().Messages().empty());
    ASSERT_EQ(printers->Jobs().size(), 1u);
    EXPECT_EQ(printers->Jobs()[0]->Sides.size(), 2u); // one copy of two pages
    // After Print the report's printer is back at one uncollated copy.
    EXPECT_EQ(form.Report()->Printer()->Copies(), 1u);
    EXPECT_FALSE(form.Report()->Printer()->Collate());
}

TEST(ViewerPrinters, WithoutPrintersTheViewerStartsAndPreviewsButDoesNotPrint)
{
    // A null system makes the rig install a TNoPrinterSystem, so the viewer starts with no
    // printers at all.
    ViewerRig rig(nullptr);
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    EXPECT_EQ(form.ePrinter->count(), 0);
    // Print stays enabled, so a click reaches the "No printer is installed." message instead of
    // doing nothing.
    EXPECT_TRUE(form.acPrint->isEnabled());
    int dpi = 0;
    int pages = 0;
    rig.OnPreview = [&](TvxrReport* report) {
        dpi = report->Printer()->PrinterSystem()->DpiX();
        pages = report->Printer()->PageCount();
    };
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_EQ(pages, 2);
    // With no printer the preview lays out the pages at screen resolution.
    EXPECT_EQ(dpi, ScreenDpiX());
    EXPECT_TRUE(rig.Messages().Messages().empty());

    QTest::mouseClick(form.btnPrint, Qt::LeftButton);
    EXPECT_EQ(rig.Messages().Errors(), QStringList {QStringLiteral("No printer is installed.")});

    // Closing writes an empty choice; the next start is just as fine.
    rig.Close();
    EXPECT_EQ(IniReadString(ViewerRig::UserIni(), QStringLiteral("Settings"), QStringLiteral("Printer"),
                  QStringLiteral("<none>")),
        QString());
}

} // namespace
