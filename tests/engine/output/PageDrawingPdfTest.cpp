// What the exported page shows: pages start white whatever the last object
// drew with, pictures leave the page drawable, bands below others keep what
// those drew. Each report is exported to PDF and its pages rasterised.

#include "PdfTools.h"
#include "engine/output/ReportExport.h"
#include "engine/report/Report.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A one-page report body around its bands (A4, 10 mm margins).
QString ReportWithBands(const QString& bands)
{
    return QStringLiteral("object Form1: TForm\n"
                          "  object vxrPage1: TvxrPage\n"
                          "    PageSettings.PageSize = psA4\n"
                          "    PageSettings.Margins.Left = 100\n"
                          "    PageSettings.Margins.Top = 100\n"
                          "    PageSettings.Margins.Right = 100\n"
                          "    PageSettings.Margins.Bottom = 100\n")
        + bands + QStringLiteral("  end\nend\n");
}

QString BandText(const QString& name, int top, int mmHeight, const QString& objects, bool breakPage = false)
{
    return QStringLiteral("    object %1: TvxrBand\n"
                          "      Top = %2\n"
                          "      MMHeight = %3\n"
                          "      BreakPage = %4\n")
               .arg(name)
               .arg(top)
               .arg(mmHeight)
               .arg(breakPage ? QStringLiteral("True") : QStringLiteral("False"))
        + objects + QStringLiteral("    end\n");
}

// An object with its properties, one per line.
QString ObjectProps(const QString& cls, const QString& name, const QStringList& props)
{
    QString text = QStringLiteral("      object %1: %2\n").arg(name, cls);
    for (const QString& p : props)
        text += QStringLiteral("        ") + p + u'\n';
    return text + QStringLiteral("      end\n");
}

QString PictureProperty(const QString& graphicClass, const QByteArray& bytes)
{
    QByteArray data;
    data.append(char(graphicClass.size()));
    data.append(graphicClass.toLatin1());
    if (graphicClass != QLatin1String("TMetafile")) {
        char len[4];
        qToLittleEndian<quint32>(quint32(bytes.size()), len);
        data.append(len, 4);
    }
    data.append(bytes);
    return QStringLiteral("Picture.Data = {") + QString::fromLatin1(data.toHex().toUpper()) + u'}';
}

class PageDrawing : public ::testing::Test
{
protected:
    void SetUp() override { InstallReportOutput(); }

    // Exports the report and rasterises its pages at dpi.
    std::vector<QImage> Export(const QString& pageText, int dpi = 50)
    {
        TvxrReport report(nullptr);
        report.Page()->SetText(pageText);
        FPdf = FDir.filePath(QStringLiteral("pages.pdf"));
        report.ExportToPDF(FPdf);
        const pdftools::TResult r = pdftools::Run(
            QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), FPdf,
                                         FDir.filePath(QStringLiteral("page"))});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        std::vector<QImage> pages;
        QStringList files = QDir(FDir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
        for (const QString& f : files)
            pages.push_back(QImage(FDir.filePath(f)).convertToFormat(QImage::Format_RGB32));
        return pages;
    }

    QString Words() const
    {
        return pdftools::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), FPdf, QStringLiteral("-")}).Out;
    }

    QTemporaryDir FDir;
    QString FPdf;
};

bool NearColor(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of a colour in a rectangle of the image.
int CountColor(const QImage& image, const QRect& area, QRgb color, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += NearColor(image.pixel(x, y), color, tolerance) ? 1 : 0;
    return n;
}

} // namespace

// The last shape of a page drew with a red brush and a thick blue pen; the
// next pages start white, and no page carries a frame at its paper edge.
TEST_F(PageDrawing, PagesStartWhiteWhateverTheLastShapeDrewWith)
{
    const QString ellipse = ObjectProps(QStringLiteral("TvxrShape"), QStringLiteral("Oval"),
                                   {QStringLiteral("MMLeft = 100"), QStringLiteral("MMTop = 0"),
                                    QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 200"),
                                    QStringLiteral("Shape = ostEllipse"), QStringLiteral("Brush.Color = clRed"),
                                    QStringLiteral("Pen.Color = clBlue"), QStringLiteral("Pen.Width = 5")});
    const QString label = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Next"),
                                 {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                  QStringLiteral("Caption = 'second page'")});
    const std::vector<QImage> pages =
        Export(ReportWithBands(BandText(QStringLiteral("First"), 10, 300, ellipse)
                        + BandText(QStringLiteral("Second"), 60, 300, label, true)));
    ASSERT_EQ(pages.size(), 2u);
    // The ellipse itself is red inside a blue outline.
    const QImage& first = pages[0];
    EXPECT_TRUE(NearColor(first.pixel(59, 40), qRgb(255, 0, 0))) << std::hex << first.pixel(59, 40);
    const QImage& second = pages[1];
    const QRect whole(0, 0, second.width(), second.height());
    EXPECT_EQ(CountColor(second, whole, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(CountColor(second, whole, qRgb(0, 0, 255)), 0);
    // No hairline at the paper edge of either page.
    for (const QImage& page : pages) {
        const int w = page.width(), h = page.height();
        EXPECT_EQ(CountColor(page, QRect(0, 0, w, 2), qRgb(255, 255, 255), 60), 2 * w);
        EXPECT_EQ(CountColor(page, QRect(0, h - 2, w, 2), qRgb(255, 255, 255), 60), 2 * w);
        EXPECT_EQ(CountColor(page, QRect(0, 0, 2, h), qRgb(255, 255, 255), 60), 2 * h);
        EXPECT_EQ(CountColor(page, QRect(w - 2, 0, 2, h), qRgb(255, 255, 255), 60), 2 * h);
    }
}

// A picture that leaves a path open: the objects after it on the page, and
// the bands below, still print.
TEST_F(PageDrawing, APictureLeavingAPathOpenKeepsTheRestOfThePage)
{
    TMetafile mf;
    mf.SetWidth(96);
    mf.SetHeight(48);
    {
        TMetafileCanvas canvas(&mf, 96, 96);
        canvas.Brush()->SetColor(clRed);
        canvas.Rectangle(0, 0, 96, 48);
        canvas.BeginPath();
        canvas.Rectangle(10, 10, 20, 20);
    }
    // The recorder closes what it left open; other writers do not.
    QByteArray emf = mf.Data();
    const qsizetype abort = emf.size() - 20 - 8;
    ASSERT_EQ(qFromLittleEndian<quint32>(emf.constData() + abort), quint32(EMR_ABORTPATH));
    emf.remove(abort, 8);
    qToLittleEndian<quint32>(quint32(emf.size()), emf.data() + 48);
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(emf.constData() + 52) - 1, emf.data() + 52);
    const QString picture = ObjectProps(QStringLiteral("TvxrPicture"), QStringLiteral("Drawing"),
                                        {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                         QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 200"),
                                         QStringLiteral("Stretch = True"),
                                         PictureProperty(QStringLiteral("TMetafile"), emf),
                                         QStringLiteral("PictureEmbeded = True")});
    const QString beside = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Beside"),
                                       {QStringLiteral("MMLeft = 600"), QStringLiteral("MMTop = 0"),
                                        QStringLiteral("Caption = 'beside'")});
    const QString shape = ObjectProps(QStringLiteral("TvxrShape"), QStringLiteral("Box"),
                                      {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                       QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 200"),
                                       QStringLiteral("Brush.Color = clBlue")});
    const QString below = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Below"),
                                      {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 300"),
                                       QStringLiteral("Caption = 'below'")});
    const std::vector<QImage> pages = Export(ReportWithBands(BandText(QStringLiteral("Top"), 10, 300, picture + beside)
                                                             + BandText(QStringLiteral("Next"), 60, 500, shape + below)));
    ASSERT_EQ(pages.size(), 1u);
    const QString words = Words();
    EXPECT_TRUE(words.contains(QStringLiteral(">beside</word>"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral(">below</word>")));
    // The picture at 20..99 x 20..59 px, the blue box below it.
    EXPECT_TRUE(NearColor(pages[0].pixel(60, 40), qRgb(255, 0, 0)));
    EXPECT_TRUE(NearColor(pages[0].pixel(60, 100), qRgb(0, 0, 255)));
}
