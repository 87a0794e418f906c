// Rich text and memos in the PDF export: text stays text, in embedded
// regular, bold and italic fonts, with words a PDF reader extracts.

#include "PdfTools.h"
#include "engine/output/ReportExport.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString RichPage()
{
    return QStringLiteral(R"(object Form1: TForm
  object vxrPage1: TvxrPage
    PageSettings.PageSize = psA4
    PageSettings.Margins.Left = 100
    PageSettings.Margins.Top = 100
    PageSettings.Margins.Right = 100
    PageSettings.Margins.Bottom = 100
    object Band1: TvxrBand
      MMHeight = 600
      object Rich1: TvxrRich
        MMWidth = 1800
        MMHeight = 200
        Lines.Strings = (
          '{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fnil\fcharset238 Arial;}}\f0\fs24 '
          'Regular words {\b Bold words} {\i Italic words}\par}')
      end
      object Memo1: TvxrMemo
        MMTop = 300
        MMWidth = 1800
        Lines.Strings = (
          'Memo line one'
          'Memo line two')
      end
    end
  end
end
)");
}

} // namespace

TEST(RichTextPdfTest, TextStaysTextInEmbeddedFonts)
{
    InstallReportOutput();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rich.pdf"));
    TvxrReport report(nullptr);
    report.Printer()->SetFixedReferenceDpi(600, 600);
    report.Page()->SetText(RichPage());
    report.ExportToPDF(file);

    QString check;
    EXPECT_TRUE(pdftools::QpdfCheck(file, &check)) << check.toStdString();
    EXPECT_EQ(pdftools::PdfText(file).simplified(),
              QStringLiteral("Regular words Bold words Italic words Memo line one Memo line two"));
    const QString fonts = pdftools::Run(QStringLiteral("pdffonts"), {file}).Out;
    // Columns: name (with a subset prefix when subset), type, encoding, emb, sub, uni, object id.
    const QRegularExpression row(QStringLiteral("^(?:[A-Z]{6}\\+)?(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    QStringList embedded;
    for (const QString& line : fonts.split('\n')) {
        const QRegularExpressionMatch m = row.match(line.trimmed());
        if (m.hasMatch() && m.captured(2) == QLatin1String("yes"))
            embedded << m.captured(1);
    }
    for (const char* face : {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"})
        EXPECT_TRUE(embedded.contains(QLatin1String(face))) << face << " in\n" << fonts.toStdString();
}
