#pragma once
// A print job on the selected printer: the sheets of one document, drawn one
// side after another on the job's canvas. A printer system that can print
// offers jobs through IPrintJobSource (the programs install the one over the
// system's print service; tests the recording one below); the printer
// system without printers offers none.

#include "engine/pages/PageSettings.h"
#include "engine/pages/PrinterSystem.h"

#include <QString>

#include <memory>
#include <vector>

class TCanvas;
class TMetafile;
class TvxPrinter;

// What the job asks of the printer's settings (the device mode).
struct TPrintJobSetup
{
    QString Title;
    TPaperOrientation Orientation = poPortrait;
    // The matched printer paper; 256 is a user-defined size.
    uint16_t PaperCode = 256;
    QString PaperName;
    int PaperWidth = 0;    // 0.1 mm
    int PaperHeight = 0;
    // Whether the paper's size is set explicitly (custom pages).
    bool CustomPaper = false;
    // Whether the paper field is set at all (the driver knows paper sizes).
    bool SetPaper = true;
    bool Duplex = false;
};

class IPrintJob
{
public:
    virtual ~IPrintJob() = default;
    // Starts the job; the canvas then draws the first side.
    virtual void BeginDoc(const TPrintJobSetup& setup) = 0;
    virtual TCanvas* Canvas() = 0;
    // Ends the side being drawn and starts the next.
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // Drops the job; nothing more is printed.
    virtual void Abort() = 0;
    // Resolution of the job's canvas and the printer's unprintable margins.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual TPrinterOffsets Offsets() const = 0;
    // Whether the printer takes the job only at EndDoc (a print service
    // that gets the finished document): pages count as sent once it did.
    virtual bool HandsOverAtEnd() const { return false; }
};

class IPrintJobSource
{
public:
    virtual ~IPrintJobSource() = default;
    // A job on the selected printer.
    virtual std::unique_ptr<IPrintJob> CreatePrintJob() = 0;
    // Raises EPrinter with the reason when the print service behind the
    // printers cannot be reached; nothing when it answers (or there is none).
    virtual void CheckService() {}
};

// The job source of a page store's printer system; nullptr when it cannot
// print.
IPrintJobSource* PrintJobSource(TvxPrinter& printer);

// Printers for tests: a TTestPrinterSystem whose jobs record every side as
// a metafile in the job's resolution, with the setup and what happened.
class TRecordingPrinterSystem : public TTestPrinterSystem, public IPrintJobSource
{
public:
    struct TJob
    {
        TPrintJobSetup Setup;
        int DpiX = 0;
        int DpiY = 0;
        // One metafile per side, in the order drawn (a blank side is empty
        // of drawing records).
        std::vector<std::shared_ptr<TMetafile>> Sides;
        bool Ended = false;
        bool Aborted = false;
    };

    std::unique_ptr<IPrintJob> CreatePrintJob() override;
    const std::vector<std::shared_ptr<TJob>>& Jobs() const { return FJobs; }
    // A job whose BeginDoc fails (for tests of failures).
    bool FailBeginDoc = false;

private:
    std::vector<std::shared_ptr<TJob>> FJobs;
};
