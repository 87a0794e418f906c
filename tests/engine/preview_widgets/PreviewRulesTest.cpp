// Rules in the preview: a loop band ruled along its bottom, each record
// filled by an opaque label, shows every rule between records at the
// zooms a page is read at, whether the pages were recorded at a printer's
// 600 or at the screen's 96 pixels per inch.

#include "engine/preview_widgets/PrintPreview.h"
#include "tests/engine/preview_widgets/PreviewTestSupport.h"
#include "tests/engine/report/ReportTestSupport.h"
#include "tests/support/ImageInk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kRecords = 8;
constexpr int kRowHeight = 63;   // 0.1 mm; rows fall at every offset to the pixels

QString RuledRows()
{
    return PageText(BandText("Rows",
                             QStringLiteral("      Top = 0\n      MMHeight = %1\n      BandType = btLoop\n"
                                            "      Dataset = 'Items'\n      Frame = [fbBottom]")
                                 .arg(kRowHeight),
                             ObjectText("TvxrLabel", "Cell",
                                        QStringLiteral("        MMWidth = 1900\n        MMHeight = %1\n"
                                                       "        AutoSize = False\n        Caption = 'record'")
                                            .arg(kRowHeight))));
}

} // namespace

TEST(PreviewRules, TheRuleBetweenRecordsShowsAtEveryZoom)
{
    for (const int dpi : {600, 96}) {
        TReportRig rig;
        rig.Report()->Printer()->SetFixedReferenceDpi(dpi, dpi);
        QStringList ids;
        for (int i = 1; i <= kRecords; ++i)
            ids << QString::number(i);
        rig.AddDataset("Items", {"Id"}, Column(ids));
        rig.SetPage(RuledRows());
        rig.Run();
        for (const int zoom : {75, 100, 150}) {
            previewtest::TOpenPreview open(*rig.Report()->Printer());
            open.Preview.SetZoom(tzZoomPercent);
            open.Preview.SetZoomPercent(zoom);
            open.Form->LayoutPage();
            const QImage page = open.Form->PageImage().copy();
            ASSERT_FALSE(page.isNull());
            const double scale = page.height() / 2970.0;   // image pixels per 0.1 mm
            const auto px = [&](int mm) { return int(std::floor(mm * scale)); };
            for (int record = 0; record < kRecords; ++record) {
                // The band starts at the 10 mm margin; the text stays left of 30 mm.
                const int y = px(100 + kRowHeight * (record + 1));
                const QRect rows(QPoint(px(300), y - 2), QPoint(px(1950), y + 1));
                EXPECT_GT(lm::test::RuleShare(page, rows, 160), 0.9)
                    << dpi << " ppi recorded, " << zoom << " %, record " << record;
            }
        }
    }
}
