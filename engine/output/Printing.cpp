#include "engine/output/Printing.h"

#include "engine/output/PageOutput.h"
#include "engine/output/PrintJob.h"
#include "engine/pages/PageSettings.h"
#include "engine/pages/Printer.h"
#include "platform/core/Exceptions.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

bool Within(int a, int b, int tolerance)
{
    return std::abs(a - b) <= tolerance;
}

int PixelsToMM(int pixels, int dpi)
{
    if (dpi <= 0)
        return 0;
    return int((int64_t(pixels) * 254 * 2 + dpi) / (2 * int64_t(dpi)));   // nearest
}

} // namespace

TPrintChoicesScope::TPrintChoicesScope(TvxPrinter& printer)
    : FPrinter(printer), FPageSettings(std::make_unique<TvxPageSettings>()), FDuplex(printer.Duplex()),
      FPrinterName(printer.GetPrinterName())
{
    FPageSettings->Assign(printer.PageSettings());
}

TPrintChoicesScope::~TPrintChoicesScope()
{
    FPrinter.PageSettings()->Assign(FPageSettings.get());
    FPrinter.SetDuplex(FDuplex);
    if (FKeepPrinter || FPrinter.GetPrinterName() == FPrinterName)
        return;
    try {
        const int index = FPrinter.GetPrinters()->IndexOf(FPrinterName);
        if (index >= 0)
            FPrinter.SetPrinterIndex(index);
    } catch (const std::exception&) {
        // A printer list that cannot be read keeps the selection it has.
    }
}

std::vector<TPrintSide> PrintSequence(const std::vector<TPageRange>& ranges, uint32_t copies, bool collate,
                                      bool duplex)
{
    std::vector<TPrintSide> sides;
    const bool pairSheets = duplex && copies > 1;
    if (collate) {
        for (uint32_t c = 1; c <= copies; ++c) {
            size_t copySides = 0;
            for (const TPageRange& r : ranges)
                for (int p = r.First; p <= r.Last; ++p) {
                    sides.push_back({p, p});
                    ++copySides;
                }
            if (pairSheets && copySides % 2 == 1)
                sides.push_back({0, 0});
        }
        return sides;
    }
    for (const TPageRange& r : ranges) {
        if (pairSheets) {
            for (int p = r.First; p <= r.Last; p += 2) {
                const int back = p < r.Last ? p + 1 : 0;
                for (uint32_t c = 1; c <= copies; ++c) {
                    sides.push_back({p, 0});
                    sides.push_back({back, p});
                }
            }
            continue;
        }
        for (int p = r.First; p <= r.Last; ++p)
            for (uint32_t c = 1; c <= copies; ++c)
                sides.push_back({p, p});
    }
    return sides;
}

void FindPrinterPaper(TvxPrinter& printer)
{
    const TvxPageSettings* s = printer.PageSettings();
    if (printer.PrintersInstalled()) {
        for (const TPrinterPaper& paper : printer.PrinterSystem()->Papers()) {
            if (Within(paper.Width, s->PageWidth(), 11) && Within(paper.Height, s->PageHeight(), 11)) {
                printer.PaperCode = paper.Code;
                printer.PaperName = paper.Name;
                printer.PaperWidth = paper.Width;
                printer.PaperHeight = paper.Height;
                return;
            }
        }
    }
    printer.PaperCode = 256;
    printer.PaperName = QStringLiteral("Custom size");
    printer.PaperWidth = s->PageWidth();
    printer.PaperHeight = s->PageHeight();
}

TPrintJobSetup ApplyDeviceMode(TvxPrinter& printer)
{
    FindPrinterPaper(printer);
    const TvxPageSettings* s = printer.PageSettings();
    TPrintJobSetup setup;
    setup.Title = printer.Title();
    setup.Orientation = s->Orientation();
    setup.PaperCode = printer.PaperCode;
    setup.PaperName = printer.PaperName;
    setup.PaperWidth = printer.PaperWidth;
    setup.PaperHeight = printer.PaperHeight;
    setup.SetPaper = printer.PrintersInstalled() && !printer.PrinterSystem()->Papers().empty();
    setup.CustomPaper = s->PageSize() == psCustom;
    setup.Duplex = printer.Duplex();
    return setup;
}

void GetPaperMetrics(TvxPrinter& printer, uint16_t paperCode, int& width, int& height)
{
    if (!printer.PrintersInstalled()) {
        width = printer.PageSettings()->PageWidth();
        height = printer.PageSettings()->PageHeight();
        return;
    }
    for (const TPrinterPaper& paper : printer.PrinterSystem()->Papers())
        if (paper.Code == paperCode) {
            width = paper.Width;
            height = paper.Height;
            return;
        }
    throw EPrinter(QStringLiteral("GetPaperMetrics: Unsupported paper size (%1)").arg(unsigned(paperCode)));
}

void SelectPaperSize(TvxPrinter& printer, uint16_t paperCode)
{
    int w = 0, h = 0;
    GetPaperMetrics(printer, paperCode, w, h);
    SelectPaperOfSize(printer, w, h);
}

void SelectPaperOfSize(TvxPrinter& printer, int w, int h)
{
    TvxPageSettings* s = printer.PageSettings();
    for (TPaperSize size : {psA4, psA5, psA3, psFanfold210x12in, psLetter, psLegal}) {
        const TPaperSizeInfo& info = PaperSizes(size);
        if (Within(info.Width, w, 11) && Within(info.Height, h, 11)) {
            s->SetPageSize(size);
            return;
        }
    }
    s->SetPageSize(psCustom);
    s->SetPageWidth(w);
    s->SetPageHeight(h);
}

void GetPrinterMargins(TvxPrinter& printer, int& left, int& top, int& right, int& bottom)
{
    left = top = right = bottom = 0;
    if (!printer.PrintersInstalled())
        return;
    const IPrinterSystem* system = printer.PrinterSystem();
    const TPrinterOffsets o = system->Offsets();
    const int dpiX = system->DpiX();
    const int dpiY = system->DpiY();
    left = PixelsToMM(o.PhysicalOffsetX, dpiX);
    top = PixelsToMM(o.PhysicalOffsetY, dpiY);
    right = PixelsToMM(o.PhysicalWidth - o.HorzRes - o.PhysicalOffsetX, dpiX);
    bottom = PixelsToMM(o.PhysicalHeight - o.VertRes - o.PhysicalOffsetY, dpiY);
}

void SelectPrinterByName(TvxPrinter& printer, const QString& name)
{
    // The list as the system has it now: printers come and go while a
    // program runs.
    const QStringList names = printer.PrinterSystem()->Printers();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            printer.SetPrinterIndex(i);
            return;
        }
    throw EPrinter(MissingPrinterMessage(printer, name, names));
}

QString MissingPrinterMessage(TvxPrinter& printer, const QString& name, const QStringList& installed)
{
    // A print service that is down lists nothing: its reason says more.
    if (IPrintJobSource* source = PrintJobSource(printer))
        source->CheckService();
    if (installed.isEmpty() && name.isEmpty())
        return QStringLiteral("No printer is installed.");
    return QStringLiteral("Can't find printer ") + name;
}

void Print(TvxPrinter& printer)
{
    printer.SetPrintBackground(false);
    QString selection = printer.PagesToPrint();
    if (selection.isEmpty())
        selection = QStringLiteral("1-") + QString::number(printer.PageCount());
    else if (selection == QLatin1String("C"))
        selection = QString::number(printer.CurrentPageNumber());
    const std::vector<TPageRange> ranges = CheckedPageRanges(selection, printer.PageCount());
    const std::vector<TPrintSide> sides =
        PrintSequence(ranges, printer.Copies(), printer.Collate(), printer.Duplex());
    if (sides.empty())
        return;

    IPrintJobSource* source = PrintJobSource(printer);
    if (!source || !printer.PrintersInstalled())
        throw EPrinter(QStringLiteral("No printers installed"));
    // The selected printer must still be there: a job for a printer that
    // was removed would go nowhere (or to another one).
    const QString device = printer.PrinterSystem()->DeviceName();
    const QStringList installed = printer.PrinterSystem()->Printers();
    if (device.isEmpty() || !installed.contains(device))
        throw EPrinter(MissingPrinterMessage(printer, device, installed));
    const TPrintJobSetup setup = ApplyDeviceMode(printer);
    std::unique_ptr<IPrintJob> job = source->CreatePrintJob();
    job->BeginDoc(setup);
    // A job the printer takes only at its end reports its pages once taken.
    std::vector<int> sentPages;
    try {
        const TPrinterOffsets offsets = job->Offsets();
        for (size_t i = 0; i < sides.size(); ++i) {
            if (i > 0)
                job->NewPage();
            const TPrintSide& side = sides[i];
            if (side.Page > 0) {
                int dpiX = 0, dpiY = 0;
                PageRecordingDpi(printer, side.Page, dpiX, dpiY);
                TCanvas* canvas = job->Canvas();
                PrintPage(printer, canvas, canvas, side.Page, -offsets.PhysicalOffsetX, -offsets.PhysicalOffsetY,
                          double(job->DpiX()) / dpiX, double(job->DpiY()) / dpiY, true);
            }
            if (side.Sent > 0) {
                QCoreApplication::processEvents();
                if (job->HandsOverAtEnd())
                    sentPages.push_back(side.Sent);
                else
                    printer.DoPageSentToPrinter(side.Sent);
            }
        }
    } catch (...) {
        job->Abort();
        throw;
    }
    job->EndDoc();
    for (int page : sentPages)
        printer.DoPageSentToPrinter(page);
}
