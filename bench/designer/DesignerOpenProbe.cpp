// One run of the designer for bench_designer_open: the program's own start
// (as main.cpp does it), the window shown with the report given on the
// command line opened on its surface and painted once, then the end.
//
//   bench_designer_open_probe [<report file>]
//   bench_designer_open_probe --write <report file> <labels>
//        writes a report of that many labels, 40 a band, through the designer
//
// Runs offscreen with private settings, so nothing of the user's is touched.

#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/startup/ReportServices.h"
#include "designer/shell/DataModule.h"
#include "designer/shell/MainForm.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/objects/Label.h"
#include "engine/preview_widgets/ReportWindows.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/widgets/Application.h"

#include <QStringList>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLabelsPerBand = 40;

// Bands of 40 labels (4 rows of 10) on the designer's page.
void FillPage(TvxrPageForm* host, int labels)
{
    TvxrPage* page = FindReportPage(host);
    for (int n = 0, b = 0; n < labels; ++b) {
        auto* band = new TvxrBand(host);
        band->SetName(QStringLiteral("Band%1").arg(b + 1));
        band->SetParent(page);
        band->SetMMHeight(260);
        for (int i = 0; i < kLabelsPerBand && n < labels; ++i) {
            auto* label = new TvxrLabel(host);
            label->SetName(QStringLiteral("Label%1").arg(++n));
            label->SetParent(band);
            label->SetCaption(QStringLiteral("Label %1").arg(n));
            label->SetBounds(4 + (i % 10) * 70, 2 + (i / 10) * 24, 64, 20);
        }
    }
}

int WriteReport(TMainForm& form, const QString& file, int labels)
{
    FillPage(form.Designer()->HostForm(), labels);
    form.SetFileName(file);
    form.SetUntitled(false);
    form.acSaveExecute();
    form.Designer()->SetModified(false);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool write = argc == 4 && std::strcmp(argv[1], "--write") == 0;
    TvxApplication app(argc, argv);
    TvxApplication::setApplicationName(QStringLiteral("Lumari Reports"));
    InstallReportServices();
    LoadQuerySpillLimit();
    InstallReportWindows();
    InstallConnectionWidgets();
    InstallDesignerDialogs();
    int result = 0;
    {
        TDataModule1 dataModule;
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();
        if (write)
            arguments.clear();
        TMainForm form(&dataModule, arguments);
        form.resize(1200, 900);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            result = 1;
        QCoreApplication::processEvents();
        if (write)
            result = WriteReport(form, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        else
            (void)form.grab();
        form.close();
    }
    ShutdownReportServices();
    return result;
}
