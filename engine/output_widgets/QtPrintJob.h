#pragma once
// Print jobs on the system's print service: a QPrinter set up from the job's
// paper, orientation and duplex, its sides painted through a painter canvas.
// The programs install the printer system that offers them:
//     SetDefaultPrinterSystem(std::make_shared<TQtPrintJobSystem>());

#include "engine/output/PrintJob.h"
#include "engine/pages_widgets/QtPrinterSystem.h"

#include <memory>

class QPainter;
class QPrinter;
class QTemporaryFile;
class TPainterCanvas;

// One job on a QPrinter (not owned); also usable on a printer that writes a
// file. A job on a printer of the print service is drawn into a PDF file of
// its own and handed to the service at the end (PrintService.h), so that a
// printer that does not take it raises EPrinter instead of losing the job.
class TQtPrintJob : public IPrintJob
{
public:
    explicit TQtPrintJob(QPrinter* printer);
    ~TQtPrintJob() override;

    void BeginDoc(const TPrintJobSetup& setup) override;
    TCanvas* Canvas() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    int DpiX() const override;
    int DpiY() const override;
    TPrinterOffsets Offsets() const override;
    bool HandsOverAtEnd() const override { return bool(FServicePrinter); }

    // Applies the job's paper, orientation and duplex to a printer.
    static void ApplySetup(QPrinter& printer, const TPrintJobSetup& setup);

private:
    // The printer drawn on: the job's PDF for the print service, else FPrinter.
    QPrinter* Target() const;
    void StartServiceDocument();
    void DropServiceDocument();

    QPrinter* FPrinter;
    std::unique_ptr<QTemporaryFile> FServiceFile;
    std::unique_ptr<QPrinter> FServicePrinter;
    bool FDuplex = false;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TPainterCanvas> FCanvas;
};

class TQtPrintJobSystem : public TQtPrinterSystem, public IPrintJobSource
{
public:
    // A job on the selected printer; "Can't find printer <name>" when the
    // print service no longer has it.
    std::unique_ptr<IPrintJob> CreatePrintJob() override;
    void CheckService() override;
};
