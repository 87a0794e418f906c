// One layout for every output: a report laid out without printers, for a
// 300 dpi printer or for a 600 dpi one breaks its memo lines and its pages
// in the same places, and the preview (at any zoom), the JPEG export and the
// PDF show those pages scaled, never laid out again for their device. A
// picture shows at its own resolution there too.

#include "engine/output/PageExport.h"
#include "engine/preview_widgets/PrintPreview.h"

#include "PdfTools.h"
#include "tests/engine/output/OutputTestSupport.h"
#include "tests/engine/preview_widgets/PreviewTestSupport.h"
#include "tests/engine/report/ReportTestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kStory = QStringLiteral("Once more the little fox ran from the river through the forest until "
                                      "the night falls over the hills, the old mill and the sleeping town.");

QString MemoBand(const QString& props, const QStringList& lines)
{
    QStringList quoted;
    for (const QString& l : lines)
        quoted << u'\'' + l + u'\'';
    return PageText(BandText("Story", QStringLiteral("      Top = 0\n      MMHeight = 250\n      BandType = btTitle"),
                             ObjectText("TvxrMemo", "Text",
                                        props + QStringLiteral("\n        Lines.Strings = (") + quoted.join(u' ')
                                            + u')')));
}

// The 40 x 22 mm memo of one paragraph.
QString SmallMemo()
{
    return MemoBand(QStringLiteral("        MMLeft = 0\n        MMTop = 0\n        MMWidth = 400\n"
                                   "        MMHeight = 220\n        WordWrap = True"),
                    {kStory});
}

// A memo that grows over several pages: numbered paragraphs that wrap.
QString LongMemo()
{
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("%1. ").arg(i) + kStory;
    return MemoBand(QStringLiteral("        MMLeft = 0\n        MMTop = 0\n        MMWidth = 900\n"
                                   "        MMHeight = 100\n        WordWrap = True\n        AutoSizeBand = True"),
                    lines);
}

struct TSetup
{
    const char* Name;
    std::shared_ptr<IPrinterSystem> System;
};

std::vector<TSetup> Setups()
{
    return {{"no printer", std::make_shared<TNoPrinterSystem>()},
            {"300 dpi printer", outtest::OfficePrinter(300)},
            {"600 dpi printer", outtest::OfficePrinter(600)}};
}

// What one run shows on each output, page by page.
struct TOutputs
{
    QStringList PageTexts;   // the stored pages the preview and print draw
    QStringList PdfTexts;
    std::vector<QImage> Jpegs;
};

QString PdfPageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    return pdftools::Run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
                                                       QStringLiteral("-")})
        .Out;
}

TOutputs RunOn(TReportRig& rig, const TSetup& setup, const QString& page, const QString& folder)
{
    TvxPrinter* printer = rig.Report()->Printer();
    printer->SetFixedReferenceDpi(0, 0);
    printer->SetPrinterSystem(setup.System);
    rig.SetPage(page);
    rig.Run();
    TOutputs out;
    for (int i = 0; i < printer->PageCount(); ++i)
        out.PageTexts << outtest::TextLine(*printer->Pages(i)->GetMetafile());
    const QString pdf = folder + QStringLiteral("/pages.pdf");
    ExportToPdf(*printer, pdf, QString(), 0, 1);
    for (int p = 1; p <= printer->PageCount(); ++p)
        out.PdfTexts << PdfPageText(pdf, p);
    for (const QString& file : ExportJpg(*printer, folder + QStringLiteral("/page.jpg"), QString(), 0, 1))
        out.Jpegs.push_back(QImage(file).convertToFormat(QImage::Format_RGB32));
    return out;
}

// Page texts, one page after another, for a readable difference.
std::string Pages(const QStringList& texts)
{
    return texts.join(QStringLiteral("\n==== next page ====\n")).toStdString();
}

// The preview's image of page 1 at a zoom that shows it at dpi.
QImage PreviewAtDpi(TvxPrinter& printer, int dpi)
{
    previewtest::TOpenPreview open(printer);
    open.Preview.SetZoom(tzZoomPercent);
    open.Preview.SetZoomPercent(int(std::lround(dpi * 100.0 / ScreenDpiX())));
    open.Form->LayoutPage();
    return open.Form->PageImage().copy().convertToFormat(QImage::Format_RGB32);
}

// Runs of inked rows (text lines) in an area given in 0.1 mm of the page.
int MemoLineRuns(const QImage& page, int left, int top, int right, int bottom)
{
    const double scale = page.height() / 2970.0;
    const auto px = [&](int v) { return int(std::floor(v * scale)); };
    int runs = 0;
    bool inRun = false;
    for (int y = px(top); y <= px(bottom); ++y) {
        bool ink = false;
        for (int x = px(left); x <= px(right) && !ink; ++x)
            ink = qGray(page.pixel(x, y)) < 160;
        runs += ink && !inRun ? 1 : 0;
        inRun = ink;
    }
    return runs;
}

} // namespace

TEST(PreviewLayout, EveryOutputBreaksLinesAndPagesAsTheLayoutDid)
{
    for (const QString& report : {SmallMemo(), LongMemo()}) {
        std::vector<TOutputs> outputs;
        for (const TSetup& setup : Setups()) {
            QTemporaryDir dir;
            TReportRig rig;
            outputs.push_back(RunOn(rig, setup, report, dir.path()));
            const TOutputs& out = outputs.back();
            ASSERT_EQ(out.PdfTexts.size(), out.PageTexts.size()) << setup.Name;
            ASSERT_EQ(int(out.Jpegs.size()), out.PageTexts.size()) << setup.Name;
        }
        const bool longReport = outputs[0].PageTexts.size() > 1;
        if (longReport)
            EXPECT_GE(outputs[0].PageTexts.size(), 3);
        for (size_t s = 1; s < outputs.size(); ++s) {
            const char* name = Setups()[s].Name;
            EXPECT_EQ(Pages(outputs[s].PageTexts), Pages(outputs[0].PageTexts)) << name;
            EXPECT_EQ(Pages(outputs[s].PdfTexts), Pages(outputs[0].PdfTexts)) << name;
            for (size_t p = 0; p < outputs[0].Jpegs.size(); ++p)
                EXPECT_TRUE(outputs[s].Jpegs[p] == outputs[0].Jpegs[p]) << name << ", page " << p + 1;
        }
    }
}

// The small memo shows all of its five lines at every zoom, the same pixels
// whatever the device it was laid out with.
TEST(PreviewLayout, TheMemoShowsItsLinesAtEveryZoom)
{
    std::vector<std::unique_ptr<TReportRig>> rigs;
    for (const TSetup& setup : Setups()) {
        auto rig = std::make_unique<TReportRig>();
        rig->Report()->Printer()->SetFixedReferenceDpi(0, 0);
        rig->Report()->Printer()->SetPrinterSystem(setup.System);
        rig->SetPage(SmallMemo());
        rig->Run();
        rigs.push_back(std::move(rig));
    }
    const QStringList lines = outtest::TextLine(*rigs[0]->Report()->Printer()->Pages(0)->GetMetafile()).split(u'|');
    EXPECT_EQ(lines.size(), 5) << lines.join(u'/').toStdString();
    for (const int dpi : {96, 150, 300}) {
        const QImage first = PreviewAtDpi(*rigs[0]->Report()->Printer(), dpi);
        // The memo lies 10 to 50 mm across and 10 to 32 mm down.
        EXPECT_EQ(MemoLineRuns(first, 100, 100, 500, 320), 5) << dpi << " dpi";
        for (size_t s = 1; s < rigs.size(); ++s)
            EXPECT_TRUE(PreviewAtDpi(*rigs[s]->Report()->Printer(), dpi) == first) << Setups()[s].Name << ", " << dpi;
    }
}

// The preview shows an unstretched picture at its file's own resolution,
// as the PDF does: an inch by half an inch at 300, at 72 and (stating
// none) at 96 pixels to the inch, 96 x 48 screen pixels at 100 %.
TEST(PreviewLayout, APictureShowsAtItsFilesResolution)
{
    struct Case
    {
        int Ppi;
        int Width;
    };
    for (const Case& c : {Case{300, 300}, Case{72, 72}, Case{0, 96}}) {
        TReportRig rig;
        const QByteArray file = outtest::RedPictureFile(c.Width, c.Width / 2, "PNG", c.Ppi);
        rig.SetPage(PageText(BandText("Pictures", QStringLiteral("      Top = 0\n      MMHeight = 600"),
                                      outtest::UnstretchedPicture(QStringLiteral("Photo"), file))));
        rig.Run();
        const QImage page = PreviewAtDpi(*rig.Report()->Printer(), 96);
        QRect red;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 80)
                    red |= QRect(x, y, 1, 1);
        EXPECT_NEAR(red.width(), 96, 2) << "stating " << c.Ppi;
        EXPECT_NEAR(red.height(), 48, 2) << "stating " << c.Ppi;
    }
}
