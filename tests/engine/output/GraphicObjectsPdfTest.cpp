// Pictures and barcodes in the PDF export: barcodes and metafiles stay
// vectors (no image in the file), their texts are text in embedded fonts,
// and the barcode decodes from the rendered page.

#include "PdfTools.h"
#include "engine/output/ReportExport.h"
#include "engine/report/Report.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "tests/engine/output/OutputTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A 64 x 32 solid dark green PNG, built in memory; it is the only raster picture on the page, so
// pdfimages should list exactly one image.
QByteArray Png()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One band, 120 mm high, stacks the Code 128B barcode, the PNG and the metafile 0, 40 and 60 mm
// down. The barcode's Code is an expression joining two quoted strings, which is how the later
// checks can expect the single text "LUMARI-0042".
QString Page(const QByteArray& emf)
{
    return outtest::A4PageHead()
        + QStringLiteral(
               "    object Band1: TvxrBand\n"
               "      MMHeight = 1200\n"
               "      object Code: TvxrBarcode\n"
               "        MMLeft = 100\n"
               "        MMTop = 0\n"
               "        MMWidth = 900\n"
               "        MMHeight = 250\n"
               "        Modul = 2\n"
               "        BarcodeType = bcCode128B\n"
               "        ShowText = bcoCode\n"
               "        ShowTextPosition = stpBottomCenter\n"
               "        Code = '''LUMARI-'' + ''0042'''\n"
               "        Font.Name = 'Arial'\n"
               "        Font.Size = 10\n"
               "      end\n"
               "      object Logo: TvxrPicture\n"
               "        MMLeft = 100\n"
               "        MMTop = 400\n"
               "        MMWidth = 300\n"
               "        MMHeight = 150\n"
               "        Stretch = True\n")
        + QStringLiteral("        ") + outtest::PictureDataProperty(QStringLiteral("TPNGObject"), Png())
        + QStringLiteral("\n        PictureEmbeded = True\n"
                         "      end\n"
                         "      object Drawing: TvxrPicture\n"
                         "        MMLeft = 100\n"
                         "        MMTop = 600\n"
                         "        MMWidth = 800\n"
                         "        MMHeight = 400\n"
                         "        Stretch = True\n")
        + QStringLiteral("        ") + outtest::PictureDataProperty(QStringLiteral("TMetafile"), emf)
        + QStringLiteral("\n        PictureEmbeded = True\n"
                         "      end\n"
                         "    end\n"
                         "  end\n"
                         "end\n");
}

} // namespace

TEST(GraphicObjectsPdf, BarcodesAndMetafilesStayVectorsAndDecode)
{
    InstallReportOutput();
    TMetafile mf;
    mf.SetWidth(192);
    mf.SetHeight(96);
    {
        // At 96 dpi the ellipse fills the whole 192 x 96 metafile; the negative font height asks
        // for a 16-unit character height, as in GDI.
        TMetafileCanvas canvas(&mf, 96, 96);
        canvas.Ellipse(0, 0, 192, 96);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetHeight(-16);
        // Two words, so pdftotext must report "metafile" and "words" as separate word elements.
        canvas.TextOut(40, 36, QStringLiteral("metafile words"));
    }
    TvxrReport report(nullptr);
    report.Page()->SetText(Page(mf.Data()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("objects.pdf"));
    report.ExportToPDF(file);

    // One image only: the PNG. The barcode and the metafile are vectors.
    const pdftools::TResult images = pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    ASSERT_EQ(images.ExitCode, 0) << images.Err.toStdString();
    // Trimming first keeps a trailing newline from adding an empty line to the count.
    const QStringList imageLines = images.Out.trimmed().split(u'\n');
    EXPECT_EQ(imageLines.size(), 3) << images.Out.toStdString();   // two header lines and the PNG

    // Texts are text with their place on the page (x in points from the left).
    const pdftools::TResult bbox =
        pdftools::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Matching the word's closing tag checks that the barcode's caption is extractable text and
    // not drawn outlines.
    EXPECT_TRUE(bbox.Out.contains(QStringLiteral(">LUMARI-0042</word>"))) << bbox.Out.toStdString();
    EXPECT_TRUE(bbox.Out.contains(QStringLiteral(">metafile</word>")));
    EXPECT_TRUE(bbox.Out.contains(QStringLiteral(">words</word>")));

    const pdftools::TResult fonts = pdftools::Run(QStringLiteral("pdffonts"), {file});
    // The Arial of both the barcode and the metafile is expected to appear under the
    // LiberationSans name.
    EXPECT_TRUE(fonts.Out.contains(QStringLiteral("LiberationSans"))) << fonts.Out.toStdString();
    // The first two lines of pdffonts are headers; each font row after them must say "yes" in its
    // embedded column.
    for (const QString& line : fonts.Out.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();   // embedded
        }
    }

    // The page as a reader's scanner sees it.
    const pdftools::TResult png = pdftools::Run(
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), file, dir.filePath(QStringLiteral("page"))});
    ASSERT_EQ(png.ExitCode, 0) << png.Err.toStdString();
    // --raw prints only the decoded data and --quiet drops the summary line, so the trimmed output
    // is the code itself.
    const pdftools::TResult zbar = pdftools::Run(
        QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), dir.filePath("page.png")});
    EXPECT_EQ(zbar.Out.trimmed(), QStringLiteral("LUMARI-0042")) << zbar.Err.toStdString();
}
