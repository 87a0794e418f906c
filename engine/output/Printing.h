#pragma once
// Sending stored pages to the selected printer, and matching the report's
// paper to the printer's papers.
//
// The order of the sides is our own loop: copies, collation and duplex are
// never left to the driver, so every printer gets the same sheets.
//   collated:     every copy prints all ranges in order; with duplex and more
//                 than one copy, a copy with an odd number of sides ends with
//                 a blank back, so that every copy starts on a new sheet;
//   not collated: every page is repeated Copies times before the next; with
//                 duplex and more than one copy, the pages of each range are
//                 paired from its first page (front and back of one sheet,
//                 repeated per copy), an unpaired last page gets an empty
//                 back, and no blank sheet follows the last one.

#include "engine/output/PagesToPrint.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TvxPageSettings;
class TvxPrinter;
struct TPrintJobSetup;

// One side of a sheet: the page printed on it (0 for a blank side) and the
// page reported as sent once this side is done (0: none; a duplex pair
// reports its front page after its back).
struct TPrintSide
{
    int Page = 0;
    int Sent = 0;
    bool operator==(const TPrintSide& o) const { return Page == o.Page && Sent == o.Sent; }
};

// The sides a job prints for the ranges, in order (empty ranges send nothing).
std::vector<TPrintSide> PrintSequence(const std::vector<TPageRange>& ranges, uint32_t copies, bool collate,
                                      bool duplex);

// Sends the page selection (PagesToPrint: empty means every page, "C" the
// current page) to the selected printer. The selection is read and checked
// before the job starts, and the selected printer must still be installed
// ("Can't find printer <name>"); a failure while the job runs aborts the
// job and propagates. Pages are reported sent (OnPageSentToPrinter) as they
// go, or, for a printer that takes the job only at its end, once it did. Leaves PrintBackground False and the current page at the last
// page sent.
void Print(TvxPrinter& printer);

// The page store's print choices, put back when the scope ends: the paper
// (the page settings) and two-sided printing always, the selected printer
// unless KeepPrinter was called. A print dialog whose choices are for one
// print, or for none when it is cancelled, runs inside one.
class TPrintChoicesScope
{
public:
    explicit TPrintChoicesScope(TvxPrinter& printer);
    ~TPrintChoicesScope();
    TPrintChoicesScope(const TPrintChoicesScope&) = delete;
    TPrintChoicesScope& operator=(const TPrintChoicesScope&) = delete;
    void KeepPrinter() { FKeepPrinter = true; }

private:
    TvxPrinter& FPrinter;
    std::unique_ptr<TvxPageSettings> FPageSettings;
    bool FDuplex;
    QString FPrinterName;
    bool FKeepPrinter = false;
};

// The job's settings from the page settings: the matched paper, its size for
// custom pages, the orientation and duplex.
TPrintJobSetup ApplyDeviceMode(TvxPrinter& printer);

// Matches PageWidth x PageHeight (as stored, within 1.1 mm) to the selected
// printer's papers and keeps the result in the page store (PaperCode,
// PaperName, PaperWidth, PaperHeight); code 256 "Custom size" when none fits.
void FindPrinterPaper(TvxPrinter& printer);

// Size of a printer paper in 0.1 mm. Raises "GetPaperMetrics: Unsupported
// paper size (<code>)" for a code the printer does not list; without
// printers gives PageWidth and PageHeight.
void GetPaperMetrics(TvxPrinter& printer, uint16_t paperCode, int& width, int& height);

// Sets the page settings from a printer paper: a named size within 1.1 mm,
// else a custom size.
void SelectPaperSize(TvxPrinter& printer, uint16_t paperCode);
// The same for a paper of the given size in 0.1 mm.
void SelectPaperOfSize(TvxPrinter& printer, int width, int height);

// The printer's unprintable margins in 0.1 mm; all 0 without printers.
void GetPrinterMargins(TvxPrinter& printer, int& left, int& top, int& right, int& bottom);

// Selects the installed printer whose device name equals name (case
// sensitive) in the list the printer system has now; raises "Can't find
// printer <name>" when none does ("No printer is installed." for an empty
// name and list, the service's reason when the print service is down).
void SelectPrinterByName(TvxPrinter& printer, const QString& name);
// The message for a printer that is not (or no longer) installed.
QString MissingPrinterMessage(TvxPrinter& printer, const QString& name, const QStringList& installed);
