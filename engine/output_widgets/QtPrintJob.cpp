#include "engine/output_widgets/QtPrintJob.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/PainterCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

TQtPrintJob::TQtPrintJob(QPrinter* printer) : FPrinter(printer) {}

TQtPrintJob::~TQtPrintJob()
{
    if (FPainter && FPainter->isActive())
        Abort();
}

void TQtPrintJob::ApplySetup(QPrinter& printer, const TPrintJobSetup& setup)
{
    printer.setDocName(setup.Title);
    printer.setCopyCount(1);   // copies and collation are ours
    printer.setCollateCopies(false);
    if (setup.SetPaper) {
        QPageSize size;
        if (!setup.CustomPaper && setup.PaperCode != 256)
            size = QPageSize(QPageSize::id(setup.PaperCode));
        if (!size.isValid() && setup.PaperWidth > 0 && setup.PaperHeight > 0)
            size = QPageSize(QSizeF(setup.PaperWidth / 10.0, setup.PaperHeight / 10.0), QPageSize::Millimeter,
                             setup.PaperName, QPageSize::FuzzyMatch);
        if (size.isValid())
            printer.setPageSize(size);
    }
    printer.setPageOrientation(setup.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDuplex(setup.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
}

void TQtPrintJob::BeginDoc(const TPrintJobSetup& setup)
{
    ApplySetup(*FPrinter, setup);
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(FPrinter)) {
        FPainter.reset();
        throw EPrinter(QStringLiteral("Printer %1 is not ready.").arg(FPrinter->printerName()));
    }
    FCanvas = std::make_unique<TPainterCanvas>(FPainter.get(), DpiX(), DpiY());
}

TCanvas* TQtPrintJob::Canvas()
{
    return FCanvas.get();
}

void TQtPrintJob::NewPage()
{
    FCanvas.reset();   // restores the painter's state
    if (!FPrinter->newPage())
        throw EPrinter(QStringLiteral("Printer %1 cannot start a new page.").arg(FPrinter->printerName()));
    FCanvas = std::make_unique<TPainterCanvas>(FPainter.get(), DpiX(), DpiY());
}

void TQtPrintJob::EndDoc()
{
    FCanvas.reset();
    const bool done = FPainter && FPainter->end();
    FPainter.reset();
    if (!done)
        throw EPrinter(QStringLiteral("Printer %1 did not take the job.").arg(FPrinter->printerName()));
}

void TQtPrintJob::Abort()
{
    FCanvas.reset();
    FPrinter->abort();
    if (FPainter && FPainter->isActive())
        FPainter->end();
    FPainter.reset();
}

int TQtPrintJob::DpiX() const
{
    return FPrinter->resolution();
}

int TQtPrintJob::DpiY() const
{
    return FPrinter->resolution();
}

TPrinterOffsets TQtPrintJob::Offsets() const
{
    return PrinterOffsetsOf(*FPrinter);
}

std::unique_ptr<IPrintJob> TQtPrintJobSystem::CreatePrintJob()
{
    if (!Printer())
        throw EPrinter(QStringLiteral("No printers installed"));
    return std::make_unique<TQtPrintJob>(Printer());
}
