// Rich text and memos in the PDF export: text stays text, in embedded
// regular, bold and italic fonts, with words a PDF reader extracts.

#include "PdfTools.h"
#include "engine/output/ReportExport.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"

#include <QRegularExpression>
#include <map>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one band with a rich text object and a two-line memo 30 mm below it. The rich text uses
// Arial at \fs24, which is 12 pt in half-points, and mixes a regular run, a {\b} run and an {\i}
// run, so three faces of one family are needed.
QString RichPage()
{
    // The raw string passes the RTF's backslashes and braces through unchanged.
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
    // 600 dpi is the page resolution the layout is measured at.
    report.Printer()->SetFixedReferenceDpi(600, 600);
    report.Page()->SetText(RichPage());
    report.ExportToPDF(file);

    QString check;
    EXPECT_TRUE(pdftools::QpdfCheck(file, &check)) << check.toStdString();
    // The extracted words must come out in reading order, whole and unbroken, for the simplified
    // text to match.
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
    // The RTF asks for Arial, and the embedded faces expected are the LiberationSans family in
    // regular, bold and italic.
    for (const char* face : {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"})
        EXPECT_TRUE(embedded.contains(QLatin1String(face))) << face << " in\n" << fonts.toStdString();
}

namespace {

// The top of each word of a PDF, in points.
std::map<QString, double> WordTops(const QString& file)
{
    // pdftotext -bbox writes an HTML page with one <word> element per word, carrying its box in
    // points, to standard output.
    const QString xml =
        pdftools::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).Out;
    std::map<QString, double> tops;
    const QRegularExpression word(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\"[^>]*>([^<]+)</word>"));
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // emplace keeps the first position of a word that occurs twice. The words here are unique
        // because each carries its case name as a prefix, such as "afterone".
        tops.emplace(m.captured(2), m.captured(1).toDouble());
    }
    return tops;
}

} // namespace

// Paragraph spacing before and after, exact and least line heights are in
// points on a page of any resolution; proportional spacing is a multiple of
// the line.
TEST(RichTextPdfTest, ParagraphSpacingIsInPoints)
{
    struct TCase
    {
        const char* Name;
        const char* First;    // paragraph formatting of the first paragraph
        const char* Second;   // ... and of the second
        double Extra;         // points added to the plain pitch; < 0: the pitch itself
        double Pitch;
    };
    // RTF spacing is in twips, 20 to the point. \sa240 is 12 pt after the paragraph and \sb480 is
    // 24 pt before the next one. \sl-300\slmult0 is an exact 15 pt line, its negative sign meaning
    // exact. \sl600\slmult0 is a line of at least 30 pt. \sl276\slmult1 is 276/240 = 1.15 lines,
    // and its \sa200 adds 10 pt.
    const TCase cases[] = {
        {"plain", "", "", 0, 0},
        {"after", "\\sa240", "", 12, 0},
        {"before", "", "\\sb480", 24, 0},
        {"exact", "\\sl-300\\slmult0", "\\sl-300\\slmult0", -1, 15},
        {"least", "\\sl600\\slmult0", "\\sl600\\slmult0", -1, 30},
        {"wordpad", "\\sa200\\sl276\\slmult1", "\\sa200\\sl276\\slmult1", -2, 0},
    };
    QString objects;
    // Tops are in 0.1 mm. Each object starts 40 mm below the last and is 35 mm tall, so six
    // objects fit in the 280 mm band.
    int top = 0;
    for (const TCase& c : cases) {
        // %1 is both the object's number suffix and the prefix of its two words ("exactone",
        // "exacttwo"), which lets gap find each case's pair. %3 and %4 are the paragraph
        // formatting of the first and second paragraphs.
        objects += QStringLiteral("      object Rich%1: TvxrRich\n"
                                  "        MMTop = %2\n"
                                  "        MMWidth = 1800\n"
                                  "        MMHeight = 350\n"
                                  "        Lines.Strings = (\n"
                                  "          '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs24 '\n"
                                  "          '\\pard%3 %1one\\par\\pard%4 %1two\\par}')\n"
                                  "      end\n")
                       .arg(QLatin1String(c.Name))
                       .arg(top)
                       .arg(QString::fromLatin1(c.First).replace(QLatin1String("\\"), QLatin1String("\\")),
                            QString::fromLatin1(c.Second).replace(QLatin1String("\\"), QLatin1String("\\")));
        top += 400;
    }
    const QString page = QStringLiteral("object Form1: TForm\n"
                                        "  object vxrPage1: TvxrPage\n"
                                        "    PageSettings.PageSize = psA4\n"
                                        "    object Band1: TvxrBand\n"
                                        "      MMHeight = 2800\n")
        + objects + QStringLiteral("    end\n  end\nend\n");
    InstallReportOutput();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spacing.pdf"));
    TvxrReport report(nullptr);
    // The page resolution is 600 dpi here while the gaps are checked in points, which is what the
    // test's claim of "any resolution" rests on.
    report.Printer()->SetFixedReferenceDpi(600, 600);
    report.Page()->SetText(page);
    report.ExportToPDF(file);

    const std::map<QString, double> tops = WordTops(file);
    const auto gap = [&](const char* name) {
        const QString n = QLatin1String(name);
        const auto one = tops.find(n + QStringLiteral("one")), two = tops.find(n + QStringLiteral("two"));
        // A case whose words were not both found gets -1000, which fails EXPECT_NEAR with the case
        // name instead of crashing on end().
        return one == tops.end() || two == tops.end() ? -1000.0 : two->second - one->second;
    };
    const double plain = gap("plain");
    // A 12 pt font gives a plain line pitch between 12 and 16 points.
    EXPECT_GT(plain, 12);
    EXPECT_LT(plain, 16);
    for (const TCase& c : cases) {
        // For example, with plain = 14: "after" expects 26, "exact" expects 15, and "wordpad"
        // expects 14 × 1.15 + 10 = 26.1. Each is allowed 1 point either way.
        const double expected = c.Extra >= 0 ? plain + c.Extra : c.Extra == -1 ? c.Pitch : plain * 1.15 + 10;
        EXPECT_NEAR(gap(c.Name), expected, 1.0) << c.Name;
    }
}
