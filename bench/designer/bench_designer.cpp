// Designer benchmark, offscreen: a report of 2,000 labels on 50 bands is
// opened from its ".lm" file onto the design surface of the main window
// (read, views built, first paint), then 40 selected labels are dragged
// with the mouse. Prints the milliseconds of the open with its first paint
// and of one drag step (a mouse move with the window repainted).
//
//   bench_designer [steps]        (40 drag steps by default)

#include "designer/shell/DataModule.h"
#include "designer/shell/MainForm.h"
#include "designer/surface/ControlView.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBands = 50;
constexpr int kLabelsPerBand = 40;

// Private settings and no version check, so the benchmark touches nothing
// of the user's.
void UsePrivateSettings(const QString& folder)
{
    qputenv("XDG_CONFIG_HOME", (folder + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder + "/data").toUtf8());
    qputenv("LUMARI_COMMON_APPDATA", (folder + "/common").toUtf8());
    qputenv("LUMARI_NEW_VERSION_URL", QByteArray());
    qputenv("LUMARI_DOWNLOAD_URL", QByteArray());
}

// 50 bands of 40 labels (4 rows of 10) on the designer's page.
void FillPage(TvxrPageForm* host)
{
    TvxrPage* page = FindReportPage(host);
    int n = 0;
    for (int b = 0; b < kBands; ++b) {
        auto* band = new TvxrBand(host);
        band->SetName(QStringLiteral("Band%1").arg(b + 1));
        band->SetParent(page);
        band->SetMMHeight(260);
        for (int i = 0; i < kLabelsPerBand; ++i) {
            auto* label = new TvxrLabel(host);
            label->SetName(QStringLiteral("Label%1").arg(++n));
            label->SetParent(band);
            label->SetCaption(QStringLiteral("Label %1").arg(n));
            label->SetBounds(4 + (i % 10) * 70, 2 + (i / 10) * 24, 64, 20);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTemporaryDir dir;
    UsePrivateSettings(dir.path());
    const QString file = dir.filePath(QStringLiteral("big.lm"));

    TDataModule1 dataModule;
    TMainForm form(&dataModule, QStringList());
    form.resize(1200, 900);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);

    // The file to open: written by the designer itself.
    FillPage(form.Designer()->HostForm());
    form.SetFileName(file);
    form.SetUntitled(false);
    form.acSaveExecute();
    form.acNewExecute();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    form.OpenReport(file);
    (void)form.grab();
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("open %d objects on %d bands with the first paint: %.1f ms (%d views)\n", kBands * kLabelsPerBand,
                kBands, openMs, form.Surface()->ViewCount());

    // Select the 40 labels of the first band, then drag them by the first.
    TvxrReportDesigner* designer = form.Designer();
    TvxrPageForm* host = designer->HostForm();
    std::vector<TvxrLabel*> labels;
    for (int i = 0; i < host->ComponentCount() && int(labels.size()) < kLabelsPerBand; ++i)
        if (auto* label = ObjectCast<TvxrLabel>(host->Components(i)))
            labels.push_back(label);
    designer->ClearSelection();
    for (TvxrLabel* label : labels)
        designer->ToggleSelection(label);
    const int leftBefore = labels.front()->Left();
    QWidget* grip = form.Surface()->ViewOf(labels.front());
    const QPoint from(10, 10);
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, from);
    double worst = 0, total = 0;
    for (int s = 1; s <= steps; ++s) {
        QElapsedTimer step;
        step.start();
        QTest::mouseMove(grip, from + QPoint(s % 2 ? s : s / 2, s % 3));
        form.repaint();
        const double ms = double(step.nsecsElapsed()) / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    t.restart();
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, from + QPoint(steps, 0));
    form.repaint();
    const double dropMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("drag of %d selected labels: %.2f ms per step (worst %.2f ms, %d steps), drop %.1f ms, moved %d px\n",
                int(labels.size()), total / steps, worst, steps, dropMs, labels.front()->Left() - leftBefore);
    designer->SetModified(false);
    form.close();
    return 0;
}
