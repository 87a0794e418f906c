// Page selections, the order of printed sides, the print loop against a
// recording printer, and paper matching.

#include "engine/base/Log.h"
#include "engine/output/PageOutput.h"
#include "engine/output/PagesToPrint.h"
#include "engine/output/Printing.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"
#include "platform/graphics/Graphics.h"
#include "tests/engine/output/OutputTestSupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace outtest;

namespace {

// Parses a selection and lists its ranges as "first-last", in text order; reading each range is
// the step that can throw.
QString Ranges(const QString& text)
{
    const TPagesToPrint pages(text);
    QStringList out;
    for (int i = 0; i < pages.Count(); ++i) {
        int first = 0, last = 0;
        pages.GetRange(i, first, last);
        out << QStringLiteral("%1-%2").arg(first).arg(last);
    }
    return out.join(QLatin1Char(' '));
}

// The sides of a job as "1 2 - 3" (a dash for a blank side).
QString SidesText(const std::vector<TPrintSide>& sides)
{
    QStringList out;
    for (const TPrintSide& s : sides)
        out << (s.Page > 0 ? QString::number(s.Page) : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

// Describes a recorded job by each side's text line, with a dash for a side that has no text, such
// as the blank back added for duplex.
QString JobText(const TRecordingPrinterSystem::TJob& job)
{
    QStringList out;
    for (const auto& side : job.Sides) {
        const QString t = TextLine(*side);
        out << (t.isEmpty() ? QStringLiteral("-") : t);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(PagesToPrint, SplitsSelectionsIntoRanges)
{
    // Single pages become ranges of one page. Spaces around numbers and dashes are ignored, a
    // trailing comma adds no range, and a reversed range is kept as written.
    EXPECT_EQ(Ranges(QStringLiteral("1,5,6,9-11")), QStringLiteral("1-1 5-5 6-6 9-11"));
    EXPECT_EQ(Ranges(QStringLiteral(" 2 - 3 , 5 ,")), QStringLiteral("2-3 5-5"));
    EXPECT_EQ(Ranges(QStringLiteral("4-2")), QStringLiteral("4-2"));
    EXPECT_EQ(TPagesToPrint(QString()).Count(), 0);
    // Pieces that are not numbers fail when their range is read.
    EXPECT_THROW(Ranges(QStringLiteral("1,,3")), EConvertError);
    EXPECT_THROW(Ranges(QStringLiteral("a-3")), EConvertError);
    EXPECT_THROW(Ranges(QStringLiteral("3-")), EConvertError);
}

TEST(PagesToPrint, SelectionsAreCheckedAgainstThePageCount)
{
    // Overlapping pieces are allowed. A reversed range such as 9-2 counts as empty, so its
    // out-of-document 9 is not reported.
    EXPECT_NO_THROW(CheckedPageRanges(QStringLiteral("1-3,2"), 3));
    EXPECT_NO_THROW(CheckedPageRanges(QStringLiteral("9-2"), 3));   // empty: nothing to check
    try {
        CheckedPageRanges(QStringLiteral("1,4"), 3);
        FAIL();
    } catch (const EPrinter& e) {
        // Which pages there are, not the inner index.
        EXPECT_EQ(e.Message(), QStringLiteral("Page 4 is not in the document: it has pages 1 to 3."));
    }
    // With one page the message says "page 1 only" instead of giving a range.
    EXPECT_EQ(PageNotInDocumentMessage(0, 1), QStringLiteral("Page 0 is not in the document: it has page 1 only."));
    // Page 0 is outside the document too, because pages are numbered from 1.
    EXPECT_THROW(CheckedPageRanges(QStringLiteral("0-1"), 3), EPrinter);
    // Kind 2 expands the text into page numbers and skips the reversed 4-3. Kind 0 gives every
    // page. Kind 1 gives the current page (the third argument) and rejects it when it is past the
    // page count.
    EXPECT_EQ(PagesOfRangeKind(2, QStringLiteral("2-3,5,4-3"), 1, 5), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(PagesOfRangeKind(0, QString(), 1, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PagesOfRangeKind(1, QString(), 2, 3), (std::vector<int>{2}));
    EXPECT_THROW(PagesOfRangeKind(1, QString(), 4, 3), EPrinter);
}

TEST(Printing, SidesFollowCopiesCollationAndDuplex)
{
    struct Case
    {
        const char* Selection;
        uint32_t Copies;
        bool Collate;
        bool Duplex;
        const char* Sides;
    };
    // Each case runs on a ten-page document. Collated copies repeat the whole selection, and
    // duplex adds a blank back when a copy has an odd number of sides: 1-3 gives "1 2 3 -" per
    // copy, while 1-1,2-2 gives two sides and no blank. Uncollated duplex repeats each sheet, so
    // 1-3 gives sheets (1,2) and (3,-), each twice. A reversed range or zero copies gives no
    // sides.
    const Case cases[] = {
        {"1-3", 2, true, false, "1 2 3 1 2 3"},
        {"1-3", 2, false, false, "1 1 2 2 3 3"},
        {"1-3", 1, false, true, "1 2 3"},
        // collated duplex: every copy starts on a new sheet
        {"1-3", 2, true, true, "1 2 3 - 1 2 3 -"},
        {"2-4", 2, true, true, "2 3 4 - 2 3 4 -"},
        {"1-1,2-2", 2, true, true, "1 2 1 2"},
        {"1-4", 2, true, true, "1 2 3 4 1 2 3 4"},
        // not collated duplex: pairs from each range's first page, an empty
        // back for an unpaired last page, no blank sheet after the last
        {"1-4", 2, false, true, "1 2 1 2 3 4 3 4"},
        {"1-3", 2, false, true, "1 2 1 2 3 - 3 -"},
        {"2-5", 2, false, true, "2 3 2 3 4 5 4 5"},
        {"2-2,7-8", 2, false, true, "2 - 2 - 7 8 7 8"},
        {"2-1", 3, true, true, ""},
        {"1-2", 0, true, false, ""},
    };
    for (const Case& c : cases) {
        // Each selection must pass the page-count check against ten pages before its sequence is
        // built.
        const auto ranges = CheckedPageRanges(QString::fromLatin1(c.Selection), 10);
        EXPECT_EQ(SidesText(PrintSequence(ranges, c.Copies, c.Collate, c.Duplex)), QString::fromLatin1(c.Sides))
            << c.Selection << " copies " << c.Copies << " collate " << c.Collate << " duplex " << c.Duplex;
    }
}

TEST(Printing, SendsTheSelectionScaledAndShiftedByTheUnprintableMargin)
{
    // 600 dpi with an unprintable offset of 50 pixels across and 40 down; drawn positions are
    // shifted back by this offset.
    auto system = OfficePrinter(600, 50, 40);
    auto store = StoreWithPages(system, 3);
    // Recorded at the printer's resolution: the store measured in 600 dpi.
    ASSERT_EQ(store->ReferenceDpiX(), 600);
    std::vector<int> sent;
    // Called once per printed side with its page number, so every copy reports the same page
    // again.
    store->OnPageSentToPrinter = [&sent](TObject*, int page) { sent.push_back(page); };
    store->SetTitle(QStringLiteral("Sales"));
    // With collation left unset, the two copies come out uncollated: each page twice in a row.
    store->SetCopies(2);
    store->SetPrintBackground(true);
    Print(*store);
    ASSERT_EQ(system->Jobs().size(), 1u);
    const auto& job = *system->Jobs()[0];
    EXPECT_TRUE(job.Ended);
    EXPECT_EQ(job.Setup.Title, QStringLiteral("Sales"));
    // 9 is the A4 paper code, the same code the paper matching test gets for a near-A4 page.
    EXPECT_EQ(job.Setup.PaperCode, 9);
    EXPECT_EQ(JobText(job), QStringLiteral("Page 1 Page 1 Page 2 Page 2 Page 3 Page 3"));
    EXPECT_EQ(sent, (std::vector<int>{1, 1, 2, 2, 3, 3}));
    const std::vector<TDrawnText> texts = TextsOf(*job.Sides[0]);
    ASSERT_EQ(texts.size(), 1u);
    // The text recorded at (100, 200) lands at (50, 160) once the unprintable offset is taken off.
    EXPECT_EQ(texts[0].Ref, TPoint(100 - 50, 200 - 40));
    // Printing clears the background flag that was set before it.
    EXPECT_FALSE(store->PrintBackground());
    // The current page ends as the last page sent.
    EXPECT_EQ(store->CurrentPageNumber(), 3);

    // The current page alone.
    store->SetCopies(1);
    // "C" selects the current page. The index is zero-based, so index 1 prints page 2.
    store->SetPagesToPrint(QStringLiteral("C"));
    store->SetCurrentPageIndex(1);
    Print(*store);
    EXPECT_EQ(JobText(*system->Jobs()[1]), QStringLiteral("Page 2"));
}

TEST(Printing, ABadSelectionStartsNoJobAndAFailingPageAbortsIt)
{
    auto system = OfficePrinter();
    auto store = StoreWithPages(system, 3);
    store->SetPagesToPrint(QStringLiteral("1,5"));
    // The out-of-document page 5 is rejected, and so is the non-number x; neither opens a job, as
    // the empty job list below shows.
    EXPECT_THROW(Print(*store), EPrinter);
    store->SetPagesToPrint(QStringLiteral("1,x"));
    EXPECT_THROW(Print(*store), EConvertError);
    store->SetPagesToPrint(QStringLiteral("3-2"));
    Print(*store);   // nothing to send: no job at all
    EXPECT_TRUE(system->Jobs().empty());

    // Page 2 cannot be replayed: the job is dropped, not ended.
    store->Pages(1)->Metafile()->SetRecorded(QByteArray("not a metafile"));
    store->SetPagesToPrint(QString());
    EXPECT_ANY_THROW(Print(*store));
    ASSERT_EQ(system->Jobs().size(), 1u);
    // Exactly one job was opened, by this last print; it is marked aborted and was never ended.
    EXPECT_TRUE(system->Jobs()[0]->Aborted);
    EXPECT_FALSE(system->Jobs()[0]->Ended);
}

TEST(Printing, PagesKeepTheResolutionTheyWereRecordedIn)
{
    auto system = OfficePrinter(300);
    // A second printer at 1200 dpi in both directions, chosen by name below.
    TTestPrinterSystem::TPrinter fine;
    fine.Name = QStringLiteral("Fine");
    fine.DpiX = fine.DpiY = 1200;
    system->AddPrinter(fine);
    auto store = StoreWithPages(system, 1);
    // Laid out in the one layout resolution, not the 300 dpi printer's...
    ASSERT_EQ(store->ReferenceDpiX(), 600);

    SelectPrinterByName(*store, QStringLiteral("Fine"));
    // Choosing another printer changes neither the store's reference resolution nor the resolution
    // a page was recorded in.
    EXPECT_EQ(store->ReferenceDpiX(), 600);
    int dpiX = 0, dpiY = 0;
    PageRecordingDpi(*store, 1, dpiX, dpiY);
    EXPECT_EQ(dpiX, 600);
    EXPECT_EQ(dpiY, 600);
    const auto image = PreparePage(*store, nullptr, 1);
    // A4 width at 600 dpi: 210 mm / 25.4 * 600 = 4960.6, giving 4961 pixels. The prepared page
    // keeps recorded positions unscaled.
    EXPECT_EQ(image->Width(), 4961);
    EXPECT_EQ(TextsOf(*image).at(0).Ref, TPoint(100, 200));
    // ...and the 1200 dpi printer draws it twice as large.
    Print(*store);
    EXPECT_EQ(TextsOf(*system->Jobs().at(0)->Sides.at(0)).at(0).Ref, TPoint(200, 400));
    // So does the 300 dpi one at half the size.
    SelectPrinterByName(*store, QStringLiteral("Office"));
    Print(*store);
    EXPECT_EQ(TextsOf(*system->Jobs().at(1)->Sides.at(0)).at(0).Ref, TPoint(50, 100));
}

TEST(Printing, ALandscapePageOfAPortraitDocumentIsTurned)
{
    auto system = OfficePrinter(300);
    // Page 2 is recorded landscape in an otherwise portrait document.
    auto store = StoreWithPages(system, 2, {2});
    Print(*store);
    const auto& job = *system->Jobs().at(0);
    ASSERT_EQ(job.Sides.size(), 2u);
    // Recorded at 600 dpi, printed at 300: half the pixels.
    EXPECT_EQ(TextsOf(*job.Sides[0]).at(0).Ref, TPoint(50, 100));
    // (x, y) lands at (H - y, x) with H the landscape page's height (2480
    // pixels: 210 mm at 300 dpi).
    EXPECT_EQ(TextsOf(*job.Sides[1]).at(0).Ref, TPoint(2480 - 100, 50));
}

TEST(Printing, WithoutPrintersThereIsNothingToPrintOn)
{
    auto store = StoreWithPages(std::make_shared<TNoPrinterSystem>(), 1);
    try {
        Print(*store);
        FAIL();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No printers installed"));
    }
}

TEST(PaperMatching, PageSizesMatchPrinterPapersWithinATolerance)
{
    auto system = OfficePrinter();
    auto store = StoreWithPages(system, 1);
    TvxPageSettings* s = store->PageSettings();
    // A custom size of 2105 by 2965 is 5 off A4's 2100 by 2970 in each direction, which is close
    // enough to match A4 (code 9).
    s->SetPageSize(psCustom);
    s->SetPageWidth(2105);
    s->SetPageHeight(2965);
    FindPrinterPaper(*store);
    EXPECT_EQ(store->PaperCode, 9);
    EXPECT_EQ(store->PaperName, QStringLiteral("A4"));
    // At 2112 the width is 12 off A4 and nothing matches, so the custom paper code 256 is used and
    // the exact width is kept.
    s->SetPageWidth(2112);
    s->SetPageHeight(2970);
    FindPrinterPaper(*store);
    EXPECT_EQ(store->PaperCode, 256);
    EXPECT_EQ(store->PaperName, QStringLiteral("Custom size"));
    EXPECT_EQ(store->PaperWidth, 2112);
    // The job setup built from the store carries the custom flag and the page's own height.
    const TPrintJobSetup setup = ApplyDeviceMode(*store);
    EXPECT_TRUE(setup.CustomPaper);
    EXPECT_EQ(setup.PaperHeight, 2970);
}

TEST(PaperMatching, PrinterPapersSetThePageSettings)
{
    auto system = OfficePrinter();
    TTestPrinterSystem::TPrinter& office = system->Printer(0);
    // Adds a printer paper with code 300, named Card, measuring 1000 by 1500.
    office.Papers.push_back({300, QStringLiteral("Card"), 1000, 1500});
    auto store = StoreWithPages(system, 1);
    // Code 11 maps to the named A5 size, a custom printer paper sets a custom page with its
    // dimensions, and an unknown code throws.
    SelectPaperSize(*store, 11);
    EXPECT_EQ(store->PageSettings()->PageSize(), psA5);
    SelectPaperSize(*store, 300);
    EXPECT_EQ(store->PageSettings()->PageSize(), psCustom);
    EXPECT_EQ(store->PageSettings()->PageWidth(), 1000);
    EXPECT_EQ(store->PageSettings()->PageHeight(), 1500);
    try {
        SelectPaperSize(*store, 999);
        FAIL();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("GetPaperMetrics: Unsupported paper size (999)"));
    }
}

TEST(PaperMatching, MarginsAndPrinterNames)
{
    auto system = OfficePrinter(600, 60, 120);
    auto store = StoreWithPages(system, 1);
    int l = 0, t = 0, r = 0, b = 0;
    // The margins come back in tenths of a millimetre. 60 pixels at 600 dpi is 0.1 inch or 2.54
    // mm, giving 25; 120 pixels is 5.08 mm, giving 51. Right and bottom mirror left and top.
    GetPrinterMargins(*store, l, t, r, b);
    EXPECT_EQ(l, 25);   // 60 pixels at 600 dpi
    EXPECT_EQ(t, 51);
    EXPECT_EQ(r, 25);
    EXPECT_EQ(b, 51);
    EXPECT_NO_THROW(SelectPrinterByName(*store, QStringLiteral("Office")));
    try {
        // Names are compared case-sensitively, so "office" does not find "Office".
        SelectPrinterByName(*store, QStringLiteral("office"));
        FAIL();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find printer office"));
    }

    auto none = StoreWithPages(std::make_shared<TNoPrinterSystem>(), 1);
    l = t = r = b = -1;
    GetPrinterMargins(*none, l, t, r, b);
    // The outputs start at -1 each; without printers their sum comes back as zero, not -4.
    EXPECT_EQ(l + t + r + b, 0);
}

TEST(PagePreparation, BackgroundsAreDrawnOnlyWhenAskedAndWhenTheyExist)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("bg.jpg"));
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(picture, "JPG"));
    auto store = StoreWithPages(OfficePrinter(100), 2);
    store->Pages(0)->SetBackground(picture);
    store->Pages(1)->SetBackground(dir.filePath(QStringLiteral("gone.jpg")));
    // Counts the stretched-bitmap records in a metafile, one per drawn background picture.
    const auto bitmaps = [](const TMetafile& mf) {
        int n = 0;
        TEmfReader reader(mf.Data());
        TEmfRecord r;
        while (reader.Next(r))
            n += r.Type == EMR_STRETCHDIBITS;
        return n;
    };
    store->SetPrintBackground(false);
    EXPECT_EQ(bitmaps(*PreparePage(*store, nullptr, 1)), 0);
    store->SetPrintBackground(true);
    EXPECT_EQ(bitmaps(*PreparePage(*store, nullptr, 1)), 1);
    // A picture that is gone is skipped silently.
    EXPECT_EQ(bitmaps(*PreparePage(*store, nullptr, 2)), 0);
    EXPECT_EQ(TextLine(*PreparePage(*store, nullptr, 2)), QStringLiteral("Page 2"));
    // Page numbers are 1-based: 3 is past the two pages and 0 is before the first, and both throw.
    EXPECT_THROW(PreparePage(*store, nullptr, 3), EPrinter);
    EXPECT_THROW(PreparePage(*store, nullptr, 0), EPrinter);
}

// A background photo too large for the image reader to decode whole is
// drawn from an image decoded at the page's size (within the reader's limit,
// lowered here to 1 MB); one that cannot be decoded even so (a bitmap, which
// is decoded whole) is left out and said so.
TEST(PagePreparation, ABackgroundTooLargeToDecodeWholeIsDrawnAtThePagesSize)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString bitmap = dir.filePath(QStringLiteral("photo.bmp"));
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(photo, "JPG"));
    ASSERT_TRUE(image.save(bitmap, "BMP"));
    const int savedLimit = QImageReader::allocationLimit();
    // The limit is in megabytes, so 1 refuses to decode the 1200 by 800 picture whole (3.84 MB at
    // 4 bytes a pixel).
    QImageReader::setAllocationLimit(1);
    QStringList notices;
    // Collects the notices raised during preparation; the previous sink is kept so it can be
    // restored.
    const TRunNoticeSink savedSink = SetRunNoticeSink([&](const QString& text) { notices << text; });
    auto store = StoreWithPages(OfficePrinter(100), 2);
    store->Pages(0)->SetBackground(photo);
    store->Pages(1)->SetBackground(bitmap);
    store->SetPrintBackground(true);
    // Reads each stretched bitmap's source width and height, which sit at byte offsets 40 and 44
    // of the record.
    const auto bitmapSources = [](const TMetafile& mf) {
        std::vector<QSize> sizes;
        TEmfReader reader(mf.Data());
        TEmfRecord r;
        while (reader.Next(r))
            if (r.Type == EMR_STRETCHDIBITS)
                sizes.emplace_back(r.I32(40), r.I32(44));
        return sizes;
    };
    const std::vector<QSize> first = bitmapSources(*PreparePage(*store, nullptr, 1));
    const std::vector<QSize> second = bitmapSources(*PreparePage(*store, nullptr, 2));
    // The limit and the sink are restored before any assertion, because a failing ASSERT returns
    // early and would leave them changed for later tests.
    QImageReader::setAllocationLimit(savedLimit);
    SetRunNoticeSink(savedSink);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(first[0].width(), 0);
    // The picture decoded at page size stays within 1 MB at 4 bytes a pixel.
    EXPECT_LE(qint64(first[0].width()) * first[0].height() * 4, qint64(1) << 20);
    EXPECT_TRUE(second.empty());
    ASSERT_EQ(notices.size(), 1);
    // The bitmap page draws no picture but is still prepared, and it raises a single notice naming
    // the file.
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Cannot use the background picture \"") + bitmap)) << notices[0].toStdString();
}

// A background that is a device, a pipe or larger than 256 MB is refused by
// name, before it exhausts memory or waits for a writer.
TEST(PagePreparation, BackgroundsThatAreNotSmallRegularFilesAreRefusedByName)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    // A named pipe: opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxPictureFileSize + 1));   // sparse
    }
    auto store = StoreWithPages(OfficePrinter(100), 1);
    store->SetPrintBackground(true);
    // Each refusal, whether for a device, a pipe or an oversized file, must name the file in the
    // EPrinter message.
    for (const QString& name : {QStringLiteral("/dev/zero"), fifo, huge}) {
        SCOPED_TRACE(name.toStdString());
        store->Pages(0)->SetBackground(name);
        try {
            PreparePage(*store, nullptr, 1);
            ADD_FAILURE() << "not refused";
        } catch (const EPrinter& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
        }
        // No canvas stays open after a refusal.
        EXPECT_EQ(store->OpenCanvasCount(), 0);
    }
}
