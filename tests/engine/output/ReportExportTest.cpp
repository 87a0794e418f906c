// The report's PDF export and the PDF field object, from a report run.

#include "PdfTools.h"
#include "engine/output/PageOutput.h"
#include "engine/output/PdfEditObjects.h"
#include "engine/output/PdfEditPrompt.h"
#include "engine/output/Printing.h"
#include "engine/output/ReportExport.h"
#include "engine/report/Report.h"
#include "platform/emf/Metafile.h"
#include "tests/engine/output/OutputTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace outtest;

namespace {

// A report of `pages` pages, one band each: a label, the page count and a
// PDF field "Total<n>" at (0, 100) in the band, 50 x 6 mm.
QString PageText(int pages)
{
    // Each band after the first has BreakPage = True and the first has False, so the pages bands
    // land on pages pages, with "Section n" on page n. Every name carries the same n, so page 3
    // holds Label3, Count3 and the field Total3.
    QString bands;
    for (int i = 1; i <= pages; ++i)
        bands += QStringLiteral(
                     "    object Band%1: TvxrBand\n"
                     "      Top = %2\n"
                     "      MMHeight = 400\n"
                     "      BreakPage = %3\n"
                     "      object Label%1: TvxrLabel\n"
                     "        MMLeft = 0\n"
                     "        MMTop = 0\n"
                     "        Caption = 'Section %1'\n"
                     "      end\n"
                     "      object Count%1: TvxrLabel\n"
                     "        MMLeft = 1000\n"
                     "        MMTop = 0\n"
                     "        Caption = '[PageCount]'\n"
                     "      end\n"
                     "      object Total%1: TvxrPdfEdit\n"
                     "        MMLeft = 0\n"
                     "        MMTop = 100\n"
                     "        MMWidth = 500\n"
                     "        MMHeight = 60\n"
                     "        Alignment = taRightJustify\n"
                     "        Text = 'Sum %1'\n"
                     "      end\n"
                     "    end\n")
                     .arg(i)
                     .arg(i * 50)
                     .arg(i > 1 ? QStringLiteral("True") : QStringLiteral("False"));
    // The Title, Subject and Keywords lines become the PDF's info entries that the export test
    // reads back with PdfInfoValue.
    return A4PageHead() + QStringLiteral("    Title = 'Field report'\n"
                          "    Subject = 'Totals'\n"
                          "    Keywords = 'sum'\n") +
           bands + QStringLiteral("  end\nend\n");
}

// Each test builds its own report from PageText, after InstallReportOutput has run in SetUp.
class ReportOutput : public ::testing::Test
{
protected:
    void SetUp() override { InstallReportOutput(); }
    std::unique_ptr<TvxrReport> MakeReport(int pages)
    {
        auto report = std::make_unique<TvxrReport>(nullptr);
        // At 254 dpi one device dot is 0.1 mm, the unit of the MM* properties. Positions in the
        // page store therefore read as the same numbers: the field's MMWidth 500 and MMHeight 60
        // come back as Width 500 and Height 60.
        report->Printer()->SetFixedReferenceDpi(254, 254);
        report->Page()->SetText(PageText(pages));
        return report;
    }
};

// Missing keys give Qt's undefined value, so a PDF without an AcroForm yields an empty array, not
// an error.
QJsonArray Fields(const QJsonDocument& json)
{
    return json.object().value(QStringLiteral("acroform")).toObject().value(QStringLiteral("fields")).toArray();
}

// Looks through every part of the "qpdf" array for the key "obj:" + ref and returns that entry's
// "value" object. When no part holds the object, the result is an empty QJsonObject, and the /Rect
// read from it is an empty array.
QJsonObject ObjectValue(const QJsonDocument& json, const QString& ref)
{
    for (const QJsonValue& part : json.object().value(QStringLiteral("qpdf")).toArray()) {
        const QJsonValue obj = part.toObject().value(QStringLiteral("obj:") + ref);
        if (obj.isObject())
            return obj.toObject().value(QStringLiteral("value")).toObject();
    }
    return {};
}

} // namespace

TEST_F(ReportOutput, ExportRunsTheReportAndWritesFieldsPerPage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fields.pdf"));
    auto report = MakeReport(3);
    // ExportToPDF prepares the report itself, with no PrepareReport call first, and leaves the
    // document closed afterwards.
    report->ExportToPDF(file);
    EXPECT_FALSE(report->IsDocumentOpen());

    QString check;
    EXPECT_TRUE(pdftools::QpdfCheck(file, &check)) << check.toStdString();
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Title")), QStringLiteral("Field report"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Subject")), QStringLiteral("Totals"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Keywords")), QStringLiteral("sum"));
    // Only page 3 is read. Its words are the label, the page count of 3 and the field, which draws
    // its text as well as holding it as a value.
    EXPECT_EQ(pdftools::PdfText(file, 3, 3).simplified(), QStringLiteral("Section 3 3 Sum 3"));   // the field shows its value

    const QJsonDocument json = pdftools::QpdfJson(file);
    const QJsonArray fields = Fields(json);
    // There is one field per page, because each page's band carries its own TvxrPdfEdit.
    ASSERT_EQ(fields.size(), 3);
    QStringList names;
    for (const QJsonValue& f : fields)
        names << f.toObject().value(QStringLiteral("fullname")).toString();
    // The object's name with the number of the page it is on.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Total11"), QStringLiteral("Total22"), QStringLiteral("Total33")}));
    const QJsonObject first = fields[0].toObject();
    // qpdf's JSON marks a Unicode string value with the "u:" prefix. A quadding of 2 is the PDF
    // code for right alignment, which matches Alignment = taRightJustify.
    EXPECT_EQ(first.value(QStringLiteral("value")).toString(), QStringLiteral("u:Sum 1"));
    EXPECT_EQ(first.value(QStringLiteral("quadding")).toInt(), 2);
    // At (100, 200) mm/10 from the page corner, 500 x 60: (28, 57)-(170, 74) in points.
    const QJsonArray rect =
        ObjectValue(json, first.value(QStringLiteral("object")).toString()).value(QStringLiteral("/Rect")).toArray();
    ASSERT_EQ(rect.size(), 4);
    // 10 mm is 28.35 points and 60 mm is 170.08 points, and the test expects these as whole
    // points, 28 and 170.
    EXPECT_DOUBLE_EQ(rect[0].toDouble(), 28);
    EXPECT_DOUBLE_EQ(rect[2].toDouble(), 170);
    // PDF y runs up from the bottom of the 842-point A4 page. The field's top at 57 points down
    // becomes 785 in rect[3], and its bottom at 74 points down becomes 768 in rect[1].
    EXPECT_DOUBLE_EQ(rect[1].toDouble(), 842 - 74);
    EXPECT_DOUBLE_EQ(rect[3].toDouble(), 842 - 57);
}

TEST_F(ReportOutput, FieldsShowInThePreviewButNotOnPaper)
{
    auto report = MakeReport(1);
    report->PrepareReport();
    // EndDoc closes the page store so its pages can be read and printed.
    report->Printer()->EndDoc();
    TvxPrinter* store = report->Printer();
    // The field sits on the page as a special object and not as drawn text.
    ASSERT_EQ(store->Pages(0)->SpecialObjectCount(), 1);
    auto* field = dynamic_cast<TPdfEditExportObject*>(store->Pages(0)->SpecialObject(0));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Left, 100);
    EXPECT_EQ(field->Top, 200);
    EXPECT_EQ(field->Width, 500);
    EXPECT_EQ(field->Height, 60);

    store->SetPrintBackground(true);
    // The preview of page 1 draws the field's text.
    EXPECT_TRUE(TextLine(*PreparePage(*store, nullptr, 1)).contains(QStringLiteral("Sum 1")));

    auto system = OfficePrinter(254);
    store->SetPrinterSystem(system);
    Print(*store);
    // The printed side holds only the label and the page count, so the field stays off paper.
    const QString paper = TextLine(*system->Jobs().at(0)->Sides.at(0));
    EXPECT_EQ(paper, QStringLiteral("Section 1|1"));
}

TEST_F(ReportOutput, AClickEditsTheFieldText)
{
    TPdfEditExportObject field;
    field.Text = QStringLiteral("before");
    field.Click();   // no dialog installed: nothing changes
    EXPECT_EQ(field.Text, QStringLiteral("before"));
    // The prompt edits the text in place and returns true to accept the edit.
    SetPdfEditTextPrompt([](QString& text, bool, TAlignment) {
        text = QStringLiteral("after");
        return true;
    });
    field.Click();
    EXPECT_EQ(field.Text, QStringLiteral("after"));
    // Clearing the prompt keeps later tests in the same process from meeting this one.
    SetPdfEditTextPrompt(nullptr);
}
