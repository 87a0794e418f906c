// The PDF and JPEG exports over the page store.

#include "PdfTools.h"
#include "engine/output/PageExport.h"
#include "engine/output/PageOutput.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/Metafile.h"
#include "tests/engine/output/OutputTestSupport.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace outtest;

namespace {

// Records which output a page's special object was rendered for.
class TTargetProbe : public TSpecialPageObject
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the probe; each render
    // appends exactly one entry to it.
    explicit TTargetProbe(QStringList& seen) : FSeen(seen) {}
    void RenderTo(TObject* target) override
    {
        // The PDF target is tested first, so a target that is both a PDF target and a printer is
        // recorded as "pdf"; the JPEG export in the hook test reaches the printer branch.
        if (dynamic_cast<TvxPdfExportTarget*>(target))
            FSeen << QStringLiteral("pdf");
        else if (dynamic_cast<TvxPrinter*>(target))
            FSeen << QStringLiteral("store");
        else
            FSeen << QStringLiteral("other");
    }
    // Reports the base special-object class info instead of one of its own, so the probe is
    // classified as a plain special object.
    static const ClassInfo& StaticClassInfo() { return TSpecialPageObject::StaticClassInfo(); }
    const ClassInfo& ClassType() const override { return StaticClassInfo(); }

private:
    QStringList& FSeen;
};

// Takes the text of a single page (first and last page equal) with runs of whitespace collapsed,
// so layout spacing does not affect comparisons.
QString PageText(const QString& pdf, int page)
{
    return pdftools::PdfText(pdf, page, page).simplified();
}

// Asks pdfinfo about one page and returns what follows the first colon of its "Page ... size:"
// line, such as text starting "595 x 842 pts"; returns an empty string when no such line is
// printed.
QString PageSize(const QString& pdf, int page)
{
    const QString out = pdftools::Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                                                  QStringLiteral("-l"), QString::number(page), pdf})
                            .Out;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page")) && line.contains(QStringLiteral("size:")))
            return line.mid(line.indexOf(QLatin1Char(':')) + 1).simplified();
    return QString();
}

} // namespace

// The fourth argument picks the range kind: 2 uses the selection text, 1 writes only the page
// given last, and 0 writes every page. The store's title, subject and keywords go into the
// document info.
TEST(PdfExport, RangeKindsWriteTheirPagesAndNothingMore)
{
    QTemporaryDir dir;
    auto store = StoreWithPages(OfficePrinter(), 5);
    store->SetTitle(QStringLiteral("Monthly"));
    store->Subject = QStringLiteral("Figures");
    store->Keywords = QStringLiteral("a, b");

    const QString part = dir.filePath(QStringLiteral("part.pdf"));
    // "2-3,5" selects three of the five pages, which become pages 1 to 3 of the file in selection
    // order.
    ExportToPdf(*store, part, QStringLiteral("2-3,5"), 2, 1);
    QString report;
    EXPECT_TRUE(pdftools::QpdfCheck(part, &report)) << report.toStdString();
    EXPECT_EQ(pdftools::PdfInfoValue(part, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(PageText(part, 1), QStringLiteral("Page 2"));
    EXPECT_EQ(PageText(part, 2), QStringLiteral("Page 3"));
    EXPECT_EQ(PageText(part, 3), QStringLiteral("Page 5"));
    EXPECT_EQ(pdftools::PdfInfoValue(part, QStringLiteral("Title")), QStringLiteral("Monthly"));
    EXPECT_EQ(pdftools::PdfInfoValue(part, QStringLiteral("Subject")), QStringLiteral("Figures"));
    EXPECT_EQ(pdftools::PdfInfoValue(part, QStringLiteral("Keywords")), QStringLiteral("a, b"));
    EXPECT_TRUE(store->PrintBackground());

    const QString current = dir.filePath(QStringLiteral("current.pdf"));
    ExportToPdf(*store, current, QString(), 1, 4);
    EXPECT_EQ(pdftools::PdfInfoValue(current, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(PageText(current, 1), QStringLiteral("Page 4"));

    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    // With kind 0 the text "ignored" is never parsed, so it raises no conversion error.
    ExportToPdf(*store, all, QStringLiteral("ignored"), 0, 1);
    EXPECT_EQ(pdftools::PdfInfoValue(all, QStringLiteral("Pages")), QStringLiteral("5"));

    // A selection beyond the pages writes nothing at all.
    const QString bad = dir.filePath(QStringLiteral("bad.pdf"));
    // The selection is rejected as a whole even though pages 4 and 5 exist.
    EXPECT_THROW(ExportToPdf(*store, bad, QStringLiteral("4-6"), 2, 1), EPrinter);
    EXPECT_FALSE(QFile::exists(bad));
}

// Exporting a long swapped document reads each page back in turn: once
// written, a page leaves memory again and keeps no image object, so what
// the store holds stays bounded whatever the page count.
TEST(PdfExport, WrittenPagesLeaveMemoryAgain)
{
    QTemporaryDir dir;
    const int count = 120, window = 4;
    auto store = StoreWithPages(OfficePrinter(), count);
    // Keeps at most this many pages' images in memory; the others are swapped out and read back
    // when needed.
    store->SetSwapPages(window);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ExportToPdf(*store, pdf, QString(), 0, 1);
    EXPECT_EQ(pdftools::PdfInfoValue(pdf, QStringLiteral("Pages")), QString::number(count));
    EXPECT_EQ(PageText(pdf, 77), QStringLiteral("Page 77"));
    int withImage = 0;
    for (int i = 0; i < store->PageCount(); ++i)
        withImage += store->Pages(i)->Metafile() != nullptr;
    // With 120 pages and a window of 4, at most 5 pages may still hold a metafile once the export
    // is done.
    EXPECT_LE(withImage, window + 1);
}

TEST(PdfExport, PagesKeepTheirOwnSizeAndOrientation)
{
    // The sizes fit tenths of a millimetre turned into whole points at 72 per inch: 1000 is 100
    // mm, 100 / 25.4 * 72 = 283.46, giving 283. Swapping width and height swaps the result, and
    // 3048 (12 inches) gives 864.
    EXPECT_EQ(PdfPageSize(psCustom, 1000, 1500), QSizeF(283, 425));
    EXPECT_EQ(PdfPageSize(psA4, 2100, 2970), QSizeF(595, 842));
    EXPECT_EQ(PdfPageSize(psA4, 2970, 2100), QSizeF(842, 595));
    EXPECT_EQ(PdfPageSize(psLetter, 2159, 2794), QSizeF(612, 792));
    EXPECT_EQ(PdfPageSize(psFanfold210x12in, 2100, 3048), QSizeF(595, 864));

    QTemporaryDir dir;
    // The list marks page 2 as landscape, so the file mixes portrait and landscape A4 pages.
    auto store = StoreWithPages(OfficePrinter(), 3, {2});
    const QString file = dir.filePath(QStringLiteral("mixed.pdf"));
    ExportToPdf(*store, file, QString(), 0, 1);
    EXPECT_TRUE(PageSize(file, 1).startsWith(QStringLiteral("595 x 842 pts"))) << PageSize(file, 1).toStdString();
    EXPECT_TRUE(PageSize(file, 2).startsWith(QStringLiteral("842 x 595 pts"))) << PageSize(file, 2).toStdString();
    EXPECT_TRUE(PageSize(file, 3).startsWith(QStringLiteral("595 x 842 pts")));
    EXPECT_EQ(PageText(file, 2), QStringLiteral("Page 2"));
}

TEST(PdfExport, TextsPassTheStoreHookAndSpecialObjectsSeeTheirOutput)
{
    QTemporaryDir dir;
    auto store = StoreWithPages(OfficePrinter(), 2);
    // The hook edits each text before it is drawn, so "Page 1" appears in the PDF as "Page 1 of
    // 2".
    store->OnParseText = [](TObject*, QString& text) { text += QStringLiteral(" of 2"); };
    QStringList seen;
    store->Pages(0)->AddSpecialObject(new TTargetProbe(seen));
    const QString file = dir.filePath(QStringLiteral("hook.pdf"));
    ExportToPdf(*store, file, QString(), 0, 1);
    EXPECT_EQ(PageText(file, 1), QStringLiteral("Page 1 of 2"));
    (void)ExportJpg(*store, dir.filePath(QStringLiteral("p.jpg")), QStringLiteral("1"), 2, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("pdf"), QStringLiteral("store")}));
}

TEST(JpegExport, OnePictureAPageAt120Dpi)
{
    // Page 1 keeps the given name. Later pages insert the page number, padded to three digits,
    // before the first dot of the file name (a dot in the directory does not count), or append it
    // when there is no dot. 1000 needs four digits.
    EXPECT_EQ(JpegPageFileName(QStringLiteral("/out/r.jpg"), 1), QStringLiteral("/out/r.jpg"));
    EXPECT_EQ(JpegPageFileName(QStringLiteral("/out/r.jpg"), 2), QStringLiteral("/out/r002.jpg"));
    EXPECT_EQ(JpegPageFileName(QStringLiteral("/o.d/my.report.jpg"), 12), QStringLiteral("/o.d/my012.report.jpg"));
    EXPECT_EQ(JpegPageFileName(QStringLiteral("r"), 1000), QStringLiteral("r1000"));

    QTemporaryDir dir;
    auto store = StoreWithPages(OfficePrinter(), 4, {3});
    const QString name = dir.filePath(QStringLiteral("r.jpg"));
    const QStringList files = ExportJpg(*store, name, QStringLiteral("1-3"), 2, 1);
    EXPECT_EQ(files, (QStringList{name, dir.filePath(QStringLiteral("r002.jpg")), dir.filePath(QStringLiteral("r003.jpg"))}));
    QImageReader first(files[0]);
    EXPECT_EQ(first.format(), QByteArray("jpeg"));
    const QImage page1 = first.read();
    // A4 at 120 dpi: 210 mm / 25.4 * 120 = 992.1 and 297 mm gives 1403.1, so 992 by 1403. The
    // resolution is also stored in the file.
    EXPECT_EQ(page1.size(), QSize(992, 1403));
    EXPECT_EQ(qRound(page1.dotsPerMeterX() * 0.0254), 120);
    // The landscape page is as wide as it lies.
    EXPECT_EQ(QImage(files[2]).size(), QSize(1403, 992));
    // Something was drawn: the text darkens the picture near its place.
    bool dark = false;
    // Scans the top-left 120 by 60 pixels (one inch by half an inch at 120 dpi) and stops at the
    // first pixel darker than mid grey.
    for (int y = 0; y < 60 && !dark; ++y)
        for (int x = 0; x < 120 && !dark; ++x)
            dark = qGray(page1.pixel(x, y)) < 128;
    EXPECT_TRUE(dark);

    // Kind 1 with current page 4 writes one file, numbered after its page even though it is the
    // only one.
    EXPECT_EQ(ExportJpg(*store, name, QString(), 1, 4), QStringList{dir.filePath(QStringLiteral("r004.jpg"))});
    // Hidden files are counted too, so the directory holds exactly the four pictures and nothing
    // else.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
