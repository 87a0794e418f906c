// Print preview benchmark: turns the pages of a text-dense report (a sales
// listing recorded for a 600 dpi printer) in the preview window, offscreen,
// at whole page, 100 % and 400 %, and prints the milliseconds per page turn:
// preparing the page, laying it out and painting it (the page replayed at
// the size shown). The auto-repeat turns a page every 100 ms.
//
//   bench_preview [pages]        (20 pages by default)

#include "engine/pages/Printer.h"
#include "engine/pages/PrinterSystem.h"
#include "engine/preview_widgets/PrintPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// A printer of 600 dpi, so pages are recorded as a printer would get them.
std::shared_ptr<TTestPrinterSystem> LaserPrinter()
{
    auto system = std::make_shared<TTestPrinterSystem>();
    TTestPrinterSystem::TPrinter p;
    p.Name = QStringLiteral("Laser");
    p.Papers = {{9, QStringLiteral("A4"), 2100, 2970}};
    p.Offsets.PhysicalWidth = 600 * 2100 / 254;
    p.Offsets.PhysicalHeight = 600 * 2970 / 254;
    p.Offsets.HorzRes = p.Offsets.PhysicalWidth;
    p.Offsets.VertRes = p.Offsets.PhysicalHeight;
    system->AddPrinter(p);
    return system;
}

// A sales listing page: a title, 52 rows of six columns, rules and a footer.
void DrawPage(TvxPrinter& p, int page)
{
    TCanvas& c = *p.Canvas();
    const int left = p.MMToPixH(150), right = p.MMToPixH(1950);
    int y = p.MMToPixV(150);
    const int row = p.MMToPixV(48);
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(14);
    c.Font()->SetStyle(1 << fsBold);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(left, y, QStringLiteral("Sales by region and customer"));
    y += p.MMToPixV(100);
    c.Font()->SetSize(9);
    c.Font()->SetStyle(0);
    const int columns[] = {0, 250, 800, 1150, 1400, 1650};
    for (int r = 0; r < 52; ++r) {
        const int n = page * 100 + r;
        const QString cells[] = {QString::number(n), QStringLiteral("Customer %1 d.o.o.").arg(n * 7 % 9973),
                                 QStringLiteral("Ljubljana"), QStringLiteral("%1 pcs").arg(n % 97),
                                 QStringLiteral("%1.%2").arg(n * 13 % 10000).arg(n % 100, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("%1 %").arg(n % 23)};
        for (int col = 0; col < 6; ++col)
            c.TextOut(left + p.MMToPixH(columns[col]), y, cells[col]);
        y += row;
        if (r % 4 == 3) {
            c.MoveTo(left, y - p.MMToPixV(5));
            c.LineTo(right, y - p.MMToPixV(5));
        }
    }
    c.TextOut(left, p.MMToPixV(2800), QStringLiteral("Page %1").arg(page));
}

// Paints what the window shows of the page (the part in view).
void PaintShownPart(TPrintPreviewForm& form)
{
    const QRect shown(-form.PaintBox1()->pos(), form.ScrollBox1()->viewport()->size());
    (void)form.PaintBox1()->grab(shown);
}

double MsPerTurn(TPrintPreviewForm& form, int pages)
{
    form.GoFirst();
    PaintShownPart(form);
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i < pages; ++i) {
        form.GoNext();
        PaintShownPart(form);
    }
    return double(timer.nsecsElapsed()) / 1e6 / (pages - 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(2, atoi(argv[1])) : 20;

    TvxPrinter store(nullptr);
    store.SetPrinterSystem(LaserPrinter());
    store.SetTitle(QStringLiteral("Sales"));
    store.BeginDoc();
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            store.NewPage();
        DrawPage(store, n);
    }
    store.EndDoc();

    TvxPrintPreview preview(nullptr);
    preview.SetPrinter(&store);
    preview.Show();
    TPrintPreviewForm& form = *preview.Form();
    form.resize(1280, 1024);
    QCoreApplication::processEvents();

    std::printf("Print preview: %d text-dense A4 pages recorded at 600 dpi, window %dx%d\n", pages, form.width(),
                form.height());
    std::printf("%-12s %12s %14s\n", "zoom", "page (px)", "ms per turn");
    struct TCase
    {
        const char* Name;
        TZoom Zoom;
        int Percent;
    };
    for (const TCase& c : {TCase{"whole page", tzWholePage, 100}, TCase{"100 %", tzZoomPercent, 100},
                           TCase{"400 %", tzZoomPercent, 400}}) {
        preview.SetZoom(c.Zoom);
        preview.SetZoomPercent(c.Percent);
        form.LayoutPage();
        const double ms = MsPerTurn(form, pages);
        std::printf("%-12s %5dx%-6d %14.1f\n", c.Name, form.PaintSize().width(), form.PaintSize().height(), ms);
    }
    return 0;
}
