// What the exported page shows: pages start white whatever the last object
// drew with, pictures leave the page drawable, bands below others keep what
// those drew, rules show at every resolution, a band ends below the
// objects that do not grow, and a band inside a frame stays inside it.
// Each report is exported to PDF and its pages rasterised.

#include "PdfTools.h"
#include "engine/output/PageExport.h"
#include "engine/output/ReportExport.h"
#include "engine/report/Report.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "tests/engine/output/OutputTestSupport.h"
#include "tests/engine/report/TestDataset.h"
#include "tests/support/ImageInk.h"
#include "tests/support/OrientedJpeg.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace {

// A one-page report body around its bands (A4, 10 mm margins).
QString ReportWithBands(const QString& bands)
{
    return outtest::A4PageHead() + bands + QStringLiteral("  end\nend\n");
}

QString BandText(const QString& name, int top, int mmHeight, const QString& objects, bool breakPage = false,
                 const QStringList& props = {})
{
    QString text = QStringLiteral("    object %1: TvxrBand\n"
                                  "      Top = %2\n"
                                  "      MMHeight = %3\n"
                                  "      BreakPage = %4\n")
                       .arg(name)
                       .arg(top)
                       .arg(mmHeight)
                       .arg(breakPage ? QStringLiteral("True") : QStringLiteral("False"));
    for (const QString& p : props)
        text += QStringLiteral("      ") + p + u'\n';
    return text + objects + QStringLiteral("    end\n");
}

// An object with its properties, one per line.
QString ObjectProps(const QString& cls, const QString& name, const QStringList& props)
{
    QString text = QStringLiteral("      object %1: %2\n").arg(name, cls);
    for (const QString& p : props)
        text += QStringLiteral("        ") + p + u'\n';
    return text + QStringLiteral("      end\n");
}

class PageDrawing : public ::testing::Test
{
protected:
    void SetUp() override { InstallReportOutput(); }

    // Exports the report and rasterises its pages at dpi.
    std::vector<QImage> Export(const QString& pageText, int dpi = 50, int referenceDpi = 0)
    {
        ExportPdf(pageText, referenceDpi);
        return Rasterise(dpi);
    }

    // Exports the report, with the datasets `addData` gives it, to FPdf.
    void ExportPdf(const QString& pageText, int referenceDpi = 0,
                   const std::function<void(TvxrReport&)>& addData = {})
    {
        TvxrReport report(nullptr);
        if (referenceDpi > 0)
            report.Printer()->SetFixedReferenceDpi(referenceDpi, referenceDpi);
        if (addData)
            addData(report);
        report.Page()->SetText(pageText);
        FPdf = FDir.filePath(QStringLiteral("pages.pdf"));
        report.ExportToPDF(FPdf);
    }

    // The pages of FPdf rasterised at dpi.
    std::vector<QImage> Rasterise(int dpi)
    {
        const QString prefix = QStringLiteral("page%1dpi").arg(dpi);
        const pdftools::TResult r = pdftools::Run(
            QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), FPdf,
                                         FDir.filePath(prefix)});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        std::vector<QImage> pages;
        QStringList files = QDir(FDir.path()).entryList({prefix + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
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
                                         outtest::PictureDataProperty(QStringLiteral("TMetafile"), emf),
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

// The page header's rule along its bottom edge stays when the band below
// starts with an opaque label.
TEST_F(PageDrawing, ABandBelowKeepsTheRuleOfTheBandAbove)
{
    const QString title = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Title"),
                                      {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                       QStringLiteral("Caption = 'header'")});
    const QString row = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Row"),
                                    {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                     QStringLiteral("MMWidth = 1000"), QStringLiteral("MMHeight = 45"),
                                     QStringLiteral("AutoSize = False"), QStringLiteral("Caption = 'first row'")});
    // At 254 dpi a pixel is 0.1 mm: the header covers rows 100 to 299.
    const std::vector<QImage> pages = Export(
        ReportWithBands(BandText(QStringLiteral("Head"), 0, 200, title, false,
                                 {QStringLiteral("BandType = btHeader"), QStringLiteral("Frame = [fbBottom]")})
                        + BandText(QStringLiteral("Rows"), 10, 50, row)),
        254, 254);
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    int ruled = 0;
    for (int y = 295; y <= 305; ++y) {
        int dark = 0;
        for (int x = 150; x < 1050; ++x)
            dark += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
        ruled = std::max(ruled, dark);
    }
    EXPECT_GT(ruled, 850);
}

namespace {

QByteArray Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A GIF of two colours, the first transparent (Qt writes no GIF). Every
// pixel follows a clear code, so the codes stay 3 bits wide.
QByteArray TwoColourGif(int width, int height, QRgb second, const std::function<bool(int x, int y)>& isSecond)
{
    QByteArray gif("GIF89a");
    const auto word = [&](int v) {
        gif.append(char(v & 0xFF));
        gif.append(char((v >> 8) & 0xFF));
    };
    word(width);
    word(height);
    gif.append(char(0x80));   // a global table of two colours
    gif.append(2, '\0');
    gif.append(3, '\0');
    gif.append(char(qRed(second)));
    gif.append(char(qGreen(second)));
    gif.append(char(qBlue(second)));
    gif.append("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);   // colour 0 is transparent
    gif.append(char(0x2C));
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append(char(0));
    gif.append(char(2));   // minimum code size
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    const auto code = [&](int c) {
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            code(4);
            code(isSecond(x, y) ? 1 : 0);
        }
    code(5);
    if (bits > 0)
        data.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

// A picture object stretched over a box of 40 x 20 mm.
QString PictureObject(const QString& name, int left, const QString& graphicClass, const QByteArray& bytes)
{
    return ObjectProps(QStringLiteral("TvxrPicture"), name,
                       {QStringLiteral("MMLeft = %1").arg(left), QStringLiteral("MMTop = 0"),
                        QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 200"),
                        QStringLiteral("Stretch = True"), outtest::PictureDataProperty(graphicClass, bytes),
                        QStringLiteral("PictureEmbeded = True")});
}

QString RedBox(const QString& name, int left)
{
    return ObjectProps(QStringLiteral("TvxrShape"), name,
                       {QStringLiteral("MMLeft = %1").arg(left), QStringLiteral("MMTop = 0"),
                        QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 200"),
                        QStringLiteral("Brush.Color = clRed"), QStringLiteral("Pen.Style = psClear")});
}

} // namespace

// Pictures keep their pixels in the PDF: lossless sources stay lossless and
// exact, JPEG files stay JPEG, and transparent pixels show what lies below.
TEST_F(PageDrawing, PicturesKeepTheirPixelsAndTransparency)
{
    QImage logo(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            logo.setPixel(x, y, qRgb(x * 255 / 99, y * 5, (x * y) % 256));
    QImage photo = logo;
    // Left half transparent, right half opaque blue with a half-transparent
    // strip between; the GIF likewise with its transparent colour.
    QImage clear(100, 50, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            clear.setPixel(x, y, x < 40 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 255, 128));
    const QByteArray gifBytes = TwoColourGif(100, 50, qRgb(0, 0, 255), [](int x, int) { return x >= 50; });
    const QImage gif = QImage::fromData(gifBytes);
    ASSERT_EQ(gif.size(), QSize(100, 50));
    ASSERT_EQ(qAlpha(gif.pixel(10, 10)), 0);
    ASSERT_EQ(gif.pixel(80, 10), qRgb(0, 0, 255));

    // Each picture over a red box; at 254 dpi a pixel is 0.1 mm.
    const QString objects = PictureObject(QStringLiteral("Logo"), 0, QStringLiteral("TPNGObject"), Encoded(logo, "PNG"))
        + PictureObject(QStringLiteral("Photo"), 500, QStringLiteral("TJPEGImage"), Encoded(photo, "JPG", 90))
        + RedBox(QStringLiteral("UnderClear"), 1000)
        + PictureObject(QStringLiteral("Clear"), 1000, QStringLiteral("TPNGObject"), Encoded(clear, "PNG"))
        + RedBox(QStringLiteral("UnderGif"), 1500)
        + PictureObject(QStringLiteral("Gif"), 1500, QStringLiteral("TGIFImage"), gifBytes);
    const std::vector<QImage> pages =
        Export(ReportWithBands(BandText(QStringLiteral("Pictures"), 0, 300, objects)), 254, 254);
    ASSERT_EQ(pages.size(), 1u);

    // pdfimages -list: page num type width height color comp bpc enc ...
    const QString list = pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), FPdf}).Out;
    QStringList encodings, masks;
    for (const QString& line : list.split(u'\n').mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() < 9)
            continue;
        if (f[2] == QLatin1String("smask") || f[2] == QLatin1String("mask"))
            masks << f[2];
        else
            encodings << f[8];
    }
    EXPECT_EQ(encodings, QStringList({QStringLiteral("image"), QStringLiteral("jpeg"), QStringLiteral("image"),
                                      QStringLiteral("image")}))
        << list.toStdString();
    // A soft mask for the PNG's partial alpha, a plain one for the GIF.
    EXPECT_EQ(masks, QStringList({QStringLiteral("smask"), QStringLiteral("mask")})) << list.toStdString();

    // The logo comes out of the file as it went in.
    const pdftools::TResult extracted = pdftools::Run(
        QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), FPdf, FDir.filePath(QStringLiteral("img"))});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Err.toStdString();
    const QImage first = QImage(FDir.filePath(QStringLiteral("img-000.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(first.size(), logo.size());
    int off = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            off += first.pixel(x, y) != logo.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(off, 0);

    // What lies under the transparent halves shows; the opaque halves cover it.
    const QImage& page = pages[0];
    for (const int left : {1000, 1500}) {
        const int x0 = 100 + left, y0 = 100;   // the margins are 10 mm
        EXPECT_TRUE(NearColor(page.pixel(x0 + 100, y0 + 100), qRgb(255, 0, 0))) << left;
        EXPECT_TRUE(NearColor(page.pixel(x0 + 300, y0 + 100), qRgb(0, 0, 255))) << left;
    }
}

// A photo taken with the camera turned prints upright, as its EXIF
// orientation says, and still goes into the PDF as a JPEG.
TEST_F(PageDrawing, APhotoPrintsTurnedAsItsOrientationSays)
{
    const QByteArray photo = lm::test::OrientedJpeg(lm::test::RedAboveBlue(), 6);
    const std::vector<QImage> pages = Export(
        ReportWithBands(BandText(QStringLiteral("Photos"), 0, 300,
                                 PictureObject(QStringLiteral("Photo"), 0, QStringLiteral("TJPEGImage"), photo))),
        254, 254);
    ASSERT_EQ(pages.size(), 1u);
    // Shown 40 x 20 mm: blue on the left, red on the right (margins 10 mm).
    const QImage& page = pages[0];
    EXPECT_TRUE(NearColor(page.pixel(100 + 100, 100 + 100), qRgb(0, 0, 255)));
    EXPECT_TRUE(NearColor(page.pixel(100 + 300, 100 + 100), qRgb(255, 0, 0)));
    const QString list = pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), FPdf}).Out;
    EXPECT_TRUE(list.contains(QStringLiteral(" jpeg "))) << list.toStdString();
}

// The page's background picture shows around and under what the page
// prints: the page's white start never covers it.
TEST_F(PageDrawing, TheBackgroundPictureShowsUnderThePage)
{
    QImage green(80, 120, QImage::Format_RGB32);
    green.fill(qRgb(0, 160, 0));
    const QString file = FDir.filePath(QStringLiteral("paper.jpg"));
    ASSERT_TRUE(green.save(file, "JPG", 95));
    const QString page = outtest::A4PageHead() + QStringLiteral("    Background = '%1'\n").arg(file)
        + BandText(QStringLiteral("Title"), 0, 100,
                   ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Words"),
                               {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                QStringLiteral("MMWidth = 500"), QStringLiteral("MMHeight = 80"),
                                QStringLiteral("AutoSize = False"), QStringLiteral("Caption = 'Over the paper'")}))
        + QStringLiteral("  end\nend\n");
    const std::vector<QImage> pages = Export(page, 20);
    ASSERT_EQ(pages.size(), 1u);
    const QImage& shown = pages[0];
    // The middle of the page and a corner show the picture.
    EXPECT_TRUE(NearColor(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(0, 160, 0)));
    EXPECT_TRUE(NearColor(shown.pixel(2, shown.height() - 3), qRgb(0, 160, 0)));
}

// A JPEG page background goes into the PDF as JPEG, as a picture object's
// photo does, not as the lossless pixels of the decoded photo: a photo of
// grain stays a small part of the file. Decoded at no more than the page's
// size, it still covers the page.
TEST_F(PageDrawing, AJpegBackgroundStaysJpegInThePdf)
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    quint32 grain = 1;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            grain = grain * 1664525u + 1013904223u;
            photo.setPixel(x, y, qRgb(40 + int(grain >> 28), 160, 40));
        }
    const QString file = FDir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(file, "JPG", 85));
    const QString page = outtest::A4PageHead() + QStringLiteral("    Background = '%1'\n").arg(file)
        + BandText(QStringLiteral("Title"), 0, 100,
                   ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Words"),
                               {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                QStringLiteral("Caption = 'Over the photo'")}))
        + QStringLiteral("  end\nend\n");
    const std::vector<QImage> pages = Export(page, 20);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(NearColor(pages[0].pixel(pages[0].width() / 2, pages[0].height() / 2), qRgb(48, 160, 40)));
    const QString list = pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), FPdf}).Out;
    EXPECT_TRUE(list.contains(QStringLiteral(" jpeg "))) << list.toStdString();
    EXPECT_LT(QFileInfo(FPdf).size(), 2 * QFileInfo(file).size()) << list.toStdString();
}

namespace {

// The resolutions a page is looked at: PDF viewers and the preview at
// 72 to 150 dpi, print at 300.
constexpr int kViewDpis[] = {72, 96, 150, 300};

// Pixels at dpi of a position in 0.1 mm.
int Px(int mm, int dpi)
{
    return int(std::floor(mm * dpi / 254.0));
}

// The share of a rule's length that shows near a height of the page
// (0.1 mm), between two horizontal positions (0.1 mm).
double RuleShareAt(const QImage& page, int dpi, int y, int left, int right)
{
    return lm::test::RuleShare(page, QRect(QPoint(Px(left, dpi), Px(y, dpi) - 2), QPoint(Px(right, dpi), Px(y, dpi) + 1)),
                               160);
}

// A label filling a box with its opaque white brush.
QString BoxLabel(const QString& name, int left, int top, int width, int height, const QString& caption,
                 const QStringList& more = {})
{
    return ObjectProps(QStringLiteral("TvxrLabel"), name,
                       QStringList{QStringLiteral("MMLeft = %1").arg(left), QStringLiteral("MMTop = %1").arg(top),
                                   QStringLiteral("MMWidth = %1").arg(width), QStringLiteral("MMHeight = %1").arg(height),
                                   QStringLiteral("AutoSize = False"), QStringLiteral("Caption = '%1'").arg(caption)}
                           + more);
}

} // namespace

// A list whose rows are labels ruled along their bottom: every row keeps
// its rule, though the next row's label paints its box white.
TEST_F(PageDrawing, RuledLabelsKeepEveryRule)
{
    QString bands;
    for (int i = 0; i < 5; ++i)
        bands += BandText(QStringLiteral("Row%1").arg(i), 10 * i, 100,
                          BoxLabel(QStringLiteral("Cell%1").arg(i), 0, 0, 1000, 100, QStringLiteral("row %1").arg(i),
                                   {QStringLiteral("Frame = [fbBottom]")}));
    ExportPdf(ReportWithBands(bands), 600);
    for (const int dpi : kViewDpis) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 1u);
        // Row i ends at 10 mm margin + (i + 1) x 10 mm; its text stays left of 40 mm.
        for (int i = 0; i < 5; ++i)
            EXPECT_GT(RuleShareAt(pages[0], dpi, 100 + 100 * (i + 1), 500, 1050), 0.9) << dpi << " dpi, row " << i;
    }
}

// A growing rich text framed on all sides, followed by an opaque label:
// the frame's bottom side shows.
TEST_F(PageDrawing, AGrowingRichTextKeepsItsFrameAboveTheNextBand)
{
    const QString rich = ObjectProps(
        QStringLiteral("TvxrRich"), QStringLiteral("Story"),
        {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"), QStringLiteral("MMWidth = 1000"),
         QStringLiteral("MMHeight = 100"), QStringLiteral("AutoSizeBand = True"),
         QStringLiteral("Frame = [fbLeft, fbTop, fbRight, fbBottom]"),
         QStringLiteral("Lines.Strings = (\n          '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 Short\\par}')")});
    const QString after = BoxLabel(QStringLiteral("After"), 0, 0, 1900, 100, QStringLiteral("after"));
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Text"), 0, 100, rich) + BandText(QStringLiteral("Next"), 10, 100, after)),
              600);
    for (const int dpi : kViewDpis) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        // The bottom side lies below the top side (at 10 mm) and the text,
        // within the 10 mm the band was designed with.
        const QRect below(QPoint(Px(600, dpi), Px(100, dpi) + 3), QPoint(Px(1050, dpi), Px(200, dpi)));
        EXPECT_GT(lm::test::RuleShare(page, below, 160), 0.9) << dpi << " dpi";
    }
}

// A loop band ruled along its bottom, each record filled by an opaque
// label: the rule between two records shows on screen as on paper.
TEST_F(PageDrawing, TheRuleBetweenRecordsShowsAtEveryResolution)
{
    const QString cell = BoxLabel(QStringLiteral("Cell"), 0, 0, 1900, 63, QStringLiteral("record"));
    const QString page = ReportWithBands(
        BandText(QStringLiteral("Rows"), 0, 63, cell, false,
                 {QStringLiteral("BandType = btLoop"), QStringLiteral("Dataset = 'Items'"),
                  QStringLiteral("Frame = [fbBottom]")}));
    ExportPdf(page, 600, [](TvxrReport& report) {
        QStringList ids;
        for (int i = 1; i <= 8; ++i)
            ids << QString::number(i);
        std::vector<std::vector<Variant>> rows;
        for (const QString& id : ids)
            rows.push_back({Variant(id)});
        report.AddDataset(new TTestDataset(&report, QStringLiteral("Items"), {QStringLiteral("Id")}, rows));
    });
    for (const int dpi : kViewDpis) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 1u);
        for (int record = 0; record < 8; ++record)
            EXPECT_GT(RuleShareAt(pages[0], dpi, 100 + 63 * (record + 1), 300, 1950), 0.9)
                << dpi << " dpi, record " << record;
    }
}

// A memo that sizes its band to its one line, beside a taller picture that
// does not grow: the band still reaches the picture's bottom, so the next
// record's picture starts below this one's instead of covering it.
TEST_F(PageDrawing, AGrowingMemoNeverEndsItsBandAboveAFixedPicture)
{
    // Red with a blue strip along its bottom tenth.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 27; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    const QString memo = ObjectProps(QStringLiteral("TvxrMemo"), QStringLiteral("Note"),
                                     {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 800"), QStringLiteral("MMHeight = 50"),
                                      QStringLiteral("AutoSizeBand = True"), QStringLiteral("Lines.Strings = ('note')")});
    const QString picture = PictureObject(QStringLiteral("Photo"), 1000, QStringLiteral("TPNGObject"), Encoded(image, "PNG"))
                                .replace(QStringLiteral("MMHeight = 200"), QStringLiteral("MMHeight = 300"));
    const QString page = ReportWithBands(BandText(QStringLiteral("Rows"), 0, 300, memo + picture, false,
                                                  {QStringLiteral("BandType = btLoop"), QStringLiteral("Dataset = 'Items'")}));
    ExportPdf(page, 600, [](TvxrReport& report) {
        report.AddDataset(new TTestDataset(&report, QStringLiteral("Items"), {QStringLiteral("Id")},
                                           {{Variant(1)}, {Variant(2)}, {Variant(3)}}));
    });
    const std::vector<QImage> pages = Rasterise(96);
    ASSERT_EQ(pages.size(), 1u);
    // Record k's picture spans 10 mm + 30 mm x k down 30 mm; its strip is the last 3 mm.
    for (int k = 0; k < 3; ++k) {
        const QRgb strip = pages[0].pixel(Px(1300, 96), Px(100 + 300 * k + 285, 96));
        EXPECT_TRUE(NearColor(strip, qRgb(0, 0, 255))) << "record " << k << ": " << std::hex << strip;
    }
}

// A band inside a frame object: its rule and its background stop at the
// frame's sides instead of running on to the paper's edge.
TEST_F(PageDrawing, ABandInsideAFrameStopsAtTheFrame)
{
    const QString frame = QStringLiteral(
        "      object Box: TvxrFrame\n"
        "        MMLeft = 300\n"
        "        MMTop = 50\n"
        "        MMWidth = 800\n"
        "        MMHeight = 300\n"
        "        object Inner: TvxrBand\n"
        "          MMHeight = 100\n"
        "          Frame = [fbBottom]\n"
        "          Brush.Color = clSilver\n"
        "          object Tag: TvxrLabel\n"
        "            MMLeft = 0\n"
        "            MMTop = 0\n"
        "            Caption = 'inside'\n"
        "          end\n"
        "        end\n"
        "      end\n");
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Holder"), 0, 400, frame)), 600);
    for (const int dpi : {96, 300}) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        // The frame spans 40 to 120 mm across; the inner band ends 25 mm down.
        EXPECT_GT(RuleShareAt(page, dpi, 250, 420, 1180), 0.9) << dpi << " dpi";
        EXPECT_LT(RuleShareAt(page, dpi, 250, 1220, 2080), 0.05) << dpi << " dpi";
        const QRect beside(QPoint(Px(1220, dpi), Px(160, dpi)), QPoint(Px(2080, dpi), Px(240, dpi)));
        const QRect within(QPoint(Px(800, dpi), Px(160, dpi)), QPoint(Px(1180, dpi), Px(240, dpi)));
        EXPECT_EQ(CountColor(page, beside, qRgb(192, 192, 192), 20), 0) << dpi << " dpi";
        EXPECT_GT(CountColor(page, within, qRgb(192, 192, 192), 20), 0) << dpi << " dpi";
    }
}

// Rules are drawn when the page is finished: a dotted rule's gaps show what
// lies beneath it, whatever the last object of the page filled its box with.
TEST_F(PageDrawing, DottedRulesKeepTheirGapsClearOfTheLastFill)
{
    const QString dotted = BoxLabel(QStringLiteral("Dotted"), 0, 0, 1000, 100, QStringLiteral("dotted"),
                                    {QStringLiteral("Frame = [fbBottom]"), QStringLiteral("Pen.Style = psDot")});
    const QString yellow = BoxLabel(QStringLiteral("Last"), 0, 0, 1000, 100, QStringLiteral("last"),
                                    {QStringLiteral("Brush.Color = clYellow")});
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Ruled"), 0, 200, dotted)
                              + BandText(QStringLiteral("Filled"), 10, 200, yellow)),
              600);
    for (const int dpi : {150, 300}) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 1u);
        // The rule lies 20 mm down, from 10 to 110 mm across; the yellow box
        // starts 10 mm below it. Its gaps may blend with its dots, never
        // with yellow.
        const QRect rule(QPoint(Px(150, dpi), Px(200, dpi) - 3), QPoint(Px(1050, dpi), Px(200, dpi) + 2));
        int tinted = 0;
        for (int y = rule.top(); y <= rule.bottom(); ++y)
            for (int x = rule.left(); x <= rule.right(); ++x)
                tinted += qRed(pages[0].pixel(x, y)) - qBlue(pages[0].pixel(x, y)) > 40 ? 1 : 0;
        EXPECT_GT(lm::test::RuleShare(pages[0], rule, 230), 0.2) << dpi << " dpi";   // the dots
        EXPECT_EQ(tinted, 0) << dpi << " dpi";
    }
}

namespace {

// A report body with further page properties before its bands.
QString ReportWithPage(const QStringList& pageProps, const QString& bands)
{
    QString text = outtest::A4PageHead();
    for (const QString& p : pageProps)
        text += QStringLiteral("    ") + p + u'\n';
    return text + bands + QStringLiteral("  end\nend\n");
}

QImage Filled(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QString PngPicture(const QString& name, const QImage& image, const QStringList& props)
{
    return ObjectProps(QStringLiteral("TvxrPicture"), name,
                       props
                           + QStringList{outtest::PictureDataProperty(QStringLiteral("TPNGObject"), Encoded(image, "PNG")),
                                         QStringLiteral("PictureEmbeded = True")});
}

// The box of every word pdftotext -bbox finds, in points, by its text.
std::vector<std::pair<QString, QRectF>> WordBoxes(const QString& bbox)
{
    std::vector<std::pair<QString, QRectF>> words;
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.emplace_back(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return words;
}

// Points of a length in 0.1 mm.
double Pt(double mm)
{
    return mm * 72 / 254;
}

// The bounding box of the pixels near a colour.
QRect ColorBounds(const QImage& image, QRgb color)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (NearColor(image.pixel(x, y), color))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// A page two sheets wide: every kind of object placed on the second sheet
// prints on the second physical page, pictures and barcodes too.
TEST_F(PageDrawing, ObjectsPrintOnTheSidePageTheirLeftEdgeFallsOn)
{
    const QString anchor = BoxLabel(QStringLiteral("Anchor"), 0, 0, 600, 600, QStringLiteral("anchor"));
    // The second sheet starts 210 mm across; with the 10 mm margin these lie 20 mm into it.
    const QString picture = PngPicture(QStringLiteral("Photo"), Filled(40, 40, qRgb(255, 0, 0)),
                                       {QStringLiteral("MMLeft = 2200"), QStringLiteral("MMTop = 0"),
                                        QStringLiteral("MMWidth = 300"), QStringLiteral("MMHeight = 300"),
                                        QStringLiteral("Stretch = True")});
    const QString barcode = ObjectProps(QStringLiteral("TvxrBarcode"), QStringLiteral("Code"),
                                        {QStringLiteral("MMLeft = 2200"), QStringLiteral("MMTop = 400"),
                                         QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 150"),
                                         QStringLiteral("BarcodeType = bcCodeEAN13"),
                                         QStringLiteral("Code = '''400638133393'''")});
    const QString shape = ObjectProps(QStringLiteral("TvxrShape"), QStringLiteral("Box"),
                                      {QStringLiteral("MMLeft = 2200"), QStringLiteral("MMTop = 700"),
                                       QStringLiteral("MMWidth = 300"), QStringLiteral("MMHeight = 100"),
                                       QStringLiteral("Brush.Color = clBlue"), QStringLiteral("Pen.Style = psClear")});
    ExportPdf(ReportWithPage({QStringLiteral("SidePages = 2")},
                             BandText(QStringLiteral("Wide"), 0, 900, anchor + picture + barcode + shape)),
              600);
    for (const int dpi : {96, 150, 300}) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 2u) << dpi << " dpi";
        const QRect bars(QPoint(Px(200, dpi), Px(520, dpi)), QPoint(Px(600, dpi), Px(620, dpi)));
        int dark[2] = {0, 0};
        for (int sheet = 0; sheet < 2; ++sheet)
            for (int y = bars.top(); y <= bars.bottom(); ++y)
                for (int x = bars.left(); x <= bars.right(); ++x)
                    dark[sheet] += qGray(pages[size_t(sheet)].pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_EQ(dark[0], 0) << dpi << " dpi";
        EXPECT_GT(dark[1], bars.width() * bars.height() / 10) << dpi << " dpi";
        EXPECT_TRUE(ColorBounds(pages[0], qRgb(255, 0, 0)).isEmpty()) << dpi << " dpi";
        const QRect red = ColorBounds(pages[1], qRgb(255, 0, 0));
        EXPECT_NEAR(red.left(), Px(200, dpi), 2) << dpi << " dpi";
        EXPECT_NEAR(red.top(), Px(100, dpi), 2) << dpi << " dpi";
        EXPECT_FALSE(ColorBounds(pages[1], qRgb(0, 0, 255)).isEmpty()) << dpi << " dpi";
    }
}

// A code of no data prints the encoder's message instead of a symbol of zeros.
TEST_F(PageDrawing, AnEmptyEan13PrintsItsErrorText)
{
    const QString barcode = ObjectProps(QStringLiteral("TvxrBarcode"), QStringLiteral("Code"),
                                        {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                         QStringLiteral("MMWidth = 600"), QStringLiteral("MMHeight = 200"),
                                         QStringLiteral("BarcodeType = bcCodeEAN13"),
                                         QStringLiteral("Code = ''''''")});
    const std::vector<QImage> pages = Export(ReportWithBands(BandText(QStringLiteral("Codes"), 0, 300, barcode)), 150);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Words().contains(QStringLiteral(">input</word>"))) << Words().toStdString();
    // No bars: a symbol would fill much of the box's lower rows.
    const QRect lower(QPoint(Px(100, 150), Px(200, 150)), QPoint(Px(700, 150), Px(300, 150)));
    EXPECT_LT(lm::test::RuleShare(pages[0], lower, 100), 0.05);
}

// The page count replaces its placeholder when the page is output and
// stands where the label's alignment puts it, sized or not.
TEST_F(PageDrawing, ThePageCountKeepsItsLabelsAlignment)
{
    struct Case
    {
        QString Alignment;
        QString AutoSize;
        double Expected;   // of the text, in 0.1 mm from the paper's left
    };
    // The labels span 10 to 90 mm across.
    const Case cases[] = {
        {QStringLiteral("taRightJustify"), QStringLiteral("False"), 900},
        {QStringLiteral("taRightJustify"), QStringLiteral("True"), 900},
        {QStringLiteral("taCenter"), QStringLiteral("False"), 500},
        {QStringLiteral("taCenter"), QStringLiteral("True"), 500},
    };
    for (const Case& c : cases) {
        const QString label = ObjectProps(QStringLiteral("TvxrLabel"), QStringLiteral("Count"),
                                          {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                           QStringLiteral("MMWidth = 800"), QStringLiteral("MMHeight = 60"),
                                           QStringLiteral("Alignment = ") + c.Alignment,
                                           QStringLiteral("AutoSize = ") + c.AutoSize,
                                           QStringLiteral("Caption = '[PageCount]'")});
        ExportPdf(ReportWithBands(BandText(QStringLiteral("Counted"), 0, 100, label)), 600);
        const auto words = WordBoxes(Words());
        ASSERT_EQ(words.size(), 1u) << Words().toStdString();
        EXPECT_EQ(words[0].first, QStringLiteral("1"));
        const QRectF box = words[0].second;
        const double at = c.Alignment == QLatin1String("taCenter") ? box.center().x() : box.right();
        EXPECT_NEAR(at, Pt(c.Expected), Pt(10)) << c.Alignment.toStdString() << " AutoSize " << c.AutoSize.toStdString();
    }
}

// A picture neither stretched nor sized by its box prints at 96 pixels to
// the inch in every output: 200 x 100 pixels are 52.9 x 26.5 mm, whatever
// the resolution the page is recorded at.
TEST_F(PageDrawing, APictureKeepsOnePhysicalSize)
{
    const QImage image = Filled(200, 100, qRgb(255, 0, 0));
    for (const QString& sizing : {QStringLiteral("AutoSizePicture = True"), QStringLiteral("Stretch = False")}) {
        const QString picture = PngPicture(QStringLiteral("Photo"), image,
                                           {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                            QStringLiteral("MMWidth = 1000"), QStringLiteral("MMHeight = 500"), sizing});
        for (const int recorded : {96, 150, 300, 600}) {
            ExportPdf(ReportWithBands(BandText(QStringLiteral("Pictures"), 0, 600, picture)), recorded);
            const std::vector<QImage> pages = Rasterise(254);
            ASSERT_EQ(pages.size(), 1u);
            const QRect red = ColorBounds(pages[0], qRgb(255, 0, 0));
            EXPECT_NEAR(red.width(), 529, 4) << sizing.toStdString() << ", recorded at " << recorded;
            EXPECT_NEAR(red.height(), 265, 4) << sizing.toStdString() << ", recorded at " << recorded;
        }
    }
}

// An unstretched picture takes the resolution its file states: 300, 72 or
// (stating none) 96 pixels to the inch, each an inch by half an inch here.
TEST_F(PageDrawing, APictureTakesTheResolutionItsFileStates)
{
    struct Case
    {
        const char* Format;
        int Ppi;
        int Width;
    };
    const Case cases[] = {{"PNG", 300, 300}, {"PNG", 72, 72}, {"PNG", 0, 96}, {"JPG", 300, 300}, {"JPG", 0, 96}};
    for (const Case& c : cases) {
        const QByteArray file = outtest::RedPictureFile(c.Width, c.Width / 2, c.Format, c.Ppi);
        ExportPdf(ReportWithBands(BandText(QStringLiteral("Pictures"), 0, 600,
                                           outtest::UnstretchedPicture(QStringLiteral("Photo"), file))));
        const std::vector<QImage> pages = Rasterise(254);
        ASSERT_EQ(pages.size(), 1u);
        const QRect red = ColorBounds(pages[0], qRgb(255, 0, 0));
        EXPECT_NEAR(red.width(), 254, 3) << c.Format << " stating " << c.Ppi;
        EXPECT_NEAR(red.height(), 127, 3) << c.Format << " stating " << c.Ppi;
    }
}

// A picture that sizes its band and would run past the page bottom moves
// its band to the next page, as a growing memo does; what follows prints
// below it there.
TEST_F(PageDrawing, APictureSizingItsBandMovesToTheNextPage)
{
    const QString filler = BoxLabel(QStringLiteral("Filler"), 0, 0, 500, 100, QStringLiteral("filler"));
    const QString picture = PngPicture(QStringLiteral("Photo"), Filled(40, 40, qRgb(255, 0, 0)),
                                       {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                        QStringLiteral("MMWidth = 600"), QStringLiteral("MMHeight = 600"),
                                        QStringLiteral("Stretch = True"), QStringLiteral("AutoSizeBand = True")});
    const QString after = BoxLabel(QStringLiteral("After"), 0, 0, 500, 100, QStringLiteral("after"));
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Fill"), 0, 2400, filler)
                              + BandText(QStringLiteral("Pictured"), 10, 100, picture)
                              + BandText(QStringLiteral("Next"), 20, 100, after)),
              600);
    for (const int dpi : {96, 150, 300}) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_EQ(pages.size(), 2u) << dpi << " dpi";
        EXPECT_TRUE(ColorBounds(pages[0], qRgb(255, 0, 0)).isEmpty()) << dpi << " dpi";
        const QRect red = ColorBounds(pages[1], qRgb(255, 0, 0));
        EXPECT_NEAR(red.top(), Px(100, dpi), 2) << dpi << " dpi";
        EXPECT_NEAR(red.bottom(), Px(700, dpi), 2) << dpi << " dpi";
    }
    // "after" follows the picture on the second page, 70 mm down.
    const QString words = Words();
    const qsizetype second = words.indexOf(QStringLiteral("<page"), words.indexOf(QStringLiteral("<page")) + 1);
    const auto boxes = WordBoxes(words.mid(second));
    ASSERT_EQ(boxes.size(), 1u) << words.toStdString();
    EXPECT_EQ(boxes[0].first, QStringLiteral("after"));
    EXPECT_NEAR(boxes[0].second.top(), Pt(700), Pt(20));
}

// A framed memo going on to the next page: its sides stop above the
// repeated page footer, as a rich text's do.
TEST_F(PageDrawing, AContinuingMemosFrameStopsAboveTheFooter)
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("'line %1'").arg(i);
    const QString memo = ObjectProps(QStringLiteral("TvxrMemo"), QStringLiteral("Story"),
                                     {QStringLiteral("MMLeft = 1000"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 600"), QStringLiteral("MMHeight = 100"),
                                      QStringLiteral("AutoSizeBand = True"),
                                      QStringLiteral("Frame = [fbLeft, fbTop, fbRight, fbBottom]"),
                                      QStringLiteral("Lines.Strings = (") + lines.join(u' ') + u')'});
    const QString foot = BoxLabel(QStringLiteral("FootText"), 0, 0, 500, 100, QStringLiteral("footer"));
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Text"), 0, 100, memo)
                              + BandText(QStringLiteral("Foot"), 10, 200, foot, false,
                                         {QStringLiteral("BandType = btFooter"),
                                          QStringLiteral("PrintOnEveryPage = True"),
                                          QStringLiteral("AlignToBottom = True")})),
              600);
    for (const int dpi : {96, 150, 300}) {
        const std::vector<QImage> pages = Rasterise(dpi);
        ASSERT_GE(pages.size(), 2u) << dpi << " dpi";
        // The footer takes 267 to 287 mm down; the memo's left side is 110 mm across.
        const auto sideShare = [&](int from, int to) {
            int dark = 0;
            for (int y = Px(from, dpi); y <= Px(to, dpi); ++y) {
                bool ink = false;
                for (int x = Px(1100, dpi) - 2; x <= Px(1100, dpi) + 2; ++x)
                    ink = ink || qGray(pages[0].pixel(x, y)) < 160;
                dark += ink ? 1 : 0;
            }
            return double(dark) / (Px(to, dpi) - Px(from, dpi) + 1);
        };
        EXPECT_GT(sideShare(300, 2600), 0.95) << dpi << " dpi";
        EXPECT_EQ(sideShare(2700, 2860), 0) << dpi << " dpi";
    }
}

// A word wider than its memo is broken at the box edge: all of it prints,
// and nothing crosses the box's right side.
TEST_F(PageDrawing, AWordWiderThanItsMemoBreaksAtTheBoxEdge)
{
    const QString url = QStringLiteral("https://example.com/a/very/long/unbreakable/path/that/goes/on");
    const QString memo = ObjectProps(QStringLiteral("TvxrMemo"), QStringLiteral("Link"),
                                     {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 400"), QStringLiteral("MMHeight = 100"),
                                      QStringLiteral("AutoSizeBand = True"),
                                      QStringLiteral("Lines.Strings = ('see %1 end')").arg(url)});
    ExportPdf(ReportWithBands(BandText(QStringLiteral("Text"), 0, 100, memo)), 600);
    QString joined;
    for (const auto& [text, box] : WordBoxes(Words())) {
        joined += text;
        EXPECT_LE(box.right(), Pt(500) + 1) << text.toStdString();
    }
    EXPECT_EQ(joined, QStringLiteral("see") + url + QStringLiteral("end"));
}

// Settings no output can show, and rich text nested past the readers'
// bound, stop the run with a message that names them instead of printing
// nonsense.
TEST_F(PageDrawing, HostileSettingsAndDeepRichTextAreRefused)
{
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(1000, u'{') + QStringLiteral("deep")
                       + QString(1000, u'}') + u'}';
    const QString rich = ObjectProps(QStringLiteral("TvxrRich"), QStringLiteral("Nested"),
                                     {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 1000"), QStringLiteral("MMHeight = 100"),
                                      QStringLiteral("Lines.Strings = ('%1')").arg(deep)});
    const QString label = BoxLabel(QStringLiteral("Plain"), 0, 0, 500, 100, QStringLiteral("plain"));
    struct Case
    {
        QStringList PageProps;
        QString Objects;
        QString Message;
    };
    const Case cases[] = {
        {{}, rich, QStringLiteral("Rich text Nested: Nesting too deep")},
        {{QStringLiteral("PageSettings.PageSize = psCustom"), QStringLiteral("PageSettings.PageWidth = 1000000000")},
         label, QStringLiteral("is too wide")},
        {{QStringLiteral("PageSettings.PageSize = psCustom"), QStringLiteral("PageSettings.PageHeight = 1000000000")},
         label, QStringLiteral("is too high")},
        {{QStringLiteral("PageSettings.Margins.Top = 2000"), QStringLiteral("PageSettings.Margins.Bottom = 1000")},
         label, QStringLiteral("top and bottom margins")},
        {{QStringLiteral("PageSettings.Margins.Left = 1500"), QStringLiteral("PageSettings.Margins.Right = 1500")},
         label, QStringLiteral("left and right margins")},
    };
    for (const Case& c : cases) {
        QString message;
        try {
            ExportPdf(ReportWithPage(c.PageProps, BandText(QStringLiteral("Body"), 0, 200, c.Objects)));
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        }
        EXPECT_TRUE(message.contains(c.Message)) << c.Message.toStdString() << ": " << message.toStdString();
    }
}

namespace {

// The blank runs wider than the gaps between letters in one text row, as
// the inked columns on either side: (last ink before, first ink after).
std::vector<std::pair<int, int>> BlankSpans(const QImage& image, int top, int bottom, int left, int right)
{
    std::vector<std::pair<int, int>> spans;
    int lastInk = -1;
    for (int x = left; x <= right; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 160;
        if (!ink)
            continue;
        if (lastInk >= 0 && x - lastInk > 4)
            spans.emplace_back(lastInk, x);
        lastInk = x;
    }
    return spans;
}

// Where the words of one text row part: the middle of every blank run.
std::vector<int> WordGaps(const QImage& image, int top, int bottom, int left, int right)
{
    std::vector<int> gaps;
    for (const auto& [before, after] : BlankSpans(image, top, bottom, left, right))
        gaps.push_back((after + before) / 2);
    return gaps;
}

} // namespace

// The JPEG export shows a rich text's words where the PDF shows them: no
// two words run together where the formatting changes (the showcase's
// introduction).
TEST_F(PageDrawing, TheJpegExportPlacesRichTextWordsAsThePdfDoes)
{
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red31\\green58\\blue110;}"
        "\\pard\\f0\\fs20 This sample shows \\b every kind of report object\\b0  on one report: \\i rich text\\i0"
        "  like this paragraph, pictures from \\cf1 PNG\\cf0  and \\cf1 EMF\\cf0  data, an arrow, a barcode of "
        "every product code, \\b bar and pie charts\\b0  for every region, a frame with two bands and a memo "
        "that runs over pages.\\par}");
    const QString rich = ObjectProps(QStringLiteral("TvxrRich"), QStringLiteral("Intro"),
                                     {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 1800"), QStringLiteral("MMHeight = 300"),
                                      QStringLiteral("Lines.Strings = ('%1')").arg(rtf)});
    TvxrReport report(nullptr);
    report.Printer()->SetFixedReferenceDpi(600, 600);
    report.Page()->SetText(ReportWithBands(BandText(QStringLiteral("Top"), 0, 400, rich)));
    FPdf = FDir.filePath(QStringLiteral("pages.pdf"));
    report.ExportToPDF(FPdf);
    const std::vector<QImage> pdf = Rasterise(kJpegDpi);
    ASSERT_EQ(pdf.size(), 1u);
    const QStringList files =
        ExportJpg(*report.Printer(), FDir.filePath(QStringLiteral("page.jpg")), QStringLiteral("1"), 2, 1);
    ASSERT_EQ(files.size(), 1);
    const QImage jpeg = QImage(files[0]).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(jpeg.width(), pdf[0].width());
    // The text's lines as the PDF shows them: runs of inked rows in the box
    // (10 to 190 mm across, from 10 mm down).
    const int left = Px(80, kJpegDpi), right = Px(1950, kJpegDpi);
    std::vector<std::pair<int, int>> lines;
    for (int y = Px(90, kJpegDpi); y < Px(500, kJpegDpi); ++y) {
        bool ink = false;
        for (int x = left; x <= right && !ink; ++x)
            ink = qGray(pdf[0].pixel(x, y)) < 160;
        if (ink && (lines.empty() || lines.back().second < y - 1))
            lines.emplace_back(y, y);
        else if (ink)
            lines.back().second = y;
    }
    ASSERT_EQ(lines.size(), 3u);
    for (size_t line = 0; line < lines.size(); ++line) {
        const auto [top, bottom] = lines[line];
        const std::vector<int> inPdf = WordGaps(pdf[0], top, bottom, left, right);
        const std::vector<int> inJpeg = WordGaps(jpeg, top, bottom, left, right);
        ASSERT_GE(inPdf.size(), 1u) << "line " << line;
        ASSERT_EQ(inJpeg.size(), inPdf.size()) << "line " << line << ": " << ::testing::PrintToString(inJpeg)
                                                << " against " << ::testing::PrintToString(inPdf);
        for (size_t i = 0; i < inPdf.size(); ++i)
            EXPECT_NEAR(inJpeg[i], inPdf[i], 3) << "line " << line << ", gap " << i;
    }
}

namespace {

// The widths of the blank runs between the words of one text row.
std::vector<int> BlankRuns(const QImage& image, int top, int bottom, int left, int right)
{
    std::vector<int> runs;
    for (const auto& [before, after] : BlankSpans(image, top, bottom, left, right))
        runs.push_back(after - before - 1);
    return runs;
}

} // namespace

// Rich text as the built-in editor writes it names "MS Sans Serif"; a bold
// word in it is followed by one space's width, not three, in the PDF and on
// the JPEG (which the preview draws alike), at every resolution pages are
// laid out for.
TEST_F(PageDrawing, ABoldWordInTheEditorsFontKeepsOneSpaceAfterIt)
{
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 MS Sans Serif;}}"
                                       "\\viewkind4\\uc1\\pard \\f0\\fs24 a \\b bold\\b0  word and more\\par}");
    const QString rich = ObjectProps(QStringLiteral("TvxrRich"), QStringLiteral("Words"),
                                     {QStringLiteral("MMLeft = 0"), QStringLiteral("MMTop = 0"),
                                      QStringLiteral("MMWidth = 1800"), QStringLiteral("MMHeight = 100"),
                                      QStringLiteral("Lines.Strings = ('%1')").arg(rtf)});
    const QStringList order = {QStringLiteral("a"), QStringLiteral("bold"), QStringLiteral("word"),
                               QStringLiteral("and"), QStringLiteral("more")};
    for (int dpi : {96, 150, 300}) {
        SCOPED_TRACE(dpi);
        TvxrReport report(nullptr);
        report.Printer()->SetFixedReferenceDpi(dpi, dpi);
        report.Page()->SetText(ReportWithBands(BandText(QStringLiteral("Top"), 0, 200, rich)));
        FPdf = FDir.filePath(QStringLiteral("pages.pdf"));
        report.ExportToPDF(FPdf);

        // PDF: each gap between words is a space of 12-point Arial (3.33 pt).
        std::map<QString, std::pair<double, double>> spans;
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]+)</word>"));
        for (auto it = word.globalMatch(Words()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            spans[m.captured(3)] = {m.captured(1).toDouble(), m.captured(2).toDouble()};
        }
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            ASSERT_TRUE(spans.count(order[i]) && spans.count(order[i + 1])) << Words().toStdString();
            EXPECT_NEAR(spans[order[i + 1]].first - spans[order[i]].second, 3.33, 0.5)
                << "after " << order[i].toStdString();
        }

        // JPEG: the blank runs between the words are a space (5.5 pixels)
        // and the letters' side bearings wide.
        const QStringList files =
            ExportJpg(*report.Printer(), FDir.filePath(QStringLiteral("page.jpg")), QStringLiteral("1"), 2, 1);
        ASSERT_EQ(files.size(), 1);
        const QImage jpeg = QImage(files[0]).convertToFormat(QImage::Format_RGB32);
        const std::vector<int> runs = BlankRuns(jpeg, Px(100, kJpegDpi), Px(160, kJpegDpi), Px(80, kJpegDpi),
                                                Px(1900, kJpegDpi));
        ASSERT_EQ(runs.size(), 4u) << ::testing::PrintToString(runs);
        for (int run : runs)
            EXPECT_LE(run, 10) << ::testing::PrintToString(runs);
    }
}
