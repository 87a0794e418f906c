#pragma once
// The finished image of a stored page and its replay onto an output canvas.
//
// Preparing a page draws, onto a new metafile of the page's own size: the
// background picture (when the store prints backgrounds), the stored page
// replayed through the store's text hook (so "[PageCount]" and its kind are
// filled in), the page's special objects rendered for the output target, and
// the store's header and footer events.
//
// Pages keep the resolution they were recorded in: the metafile of each page
// names its reference device, and preparation and every output scale from
// that resolution, so selecting another printer after a run changes neither
// the size nor the scale of what is printed or exported.

#include <QString>

#include <memory>

class TCanvas;
class TMetafile;
class TObject;
class TvxPrinter;

// "TvxPrinter.PreparePage (Page index out of bounds)."
QString PageIndexOutOfBoundsMessage();

// Resolution (pixels per inch) in which a stored page (1-based) was
// recorded; the store's reference resolution for a page without one.
void PageRecordingDpi(TvxPrinter& printer, int pageNumber, int& dpiX, int& dpiY);

// The finished image of page pageNumber (1-based) for target (nullptr: the
// page store itself). Raises EPrinter with PageIndexOutOfBoundsMessage for
// a page outside 1..PageCount; replay failures propagate.
std::unique_ptr<TMetafile> PreparePage(TvxPrinter& printer, TObject* target, int pageNumber);

// Prepares the page for target and replays it onto canvas with the scales
// and offsets (canvas pixels). With rotate, a page whose orientation differs
// from the page settings' is turned by 90 degrees.
void PrintPage(TvxPrinter& printer, TObject* target, TCanvas* canvas, int pageNumber, int offsetX, int offsetY,
               double scaleX, double scaleY, bool rotate);

// Pins the page store's reference resolution for the life of a scope (the
// resolution of the pages being output) and restores it afterwards.
class TReferenceDpiScope
{
public:
    TReferenceDpiScope(TvxPrinter& printer, int dpiX, int dpiY);
    ~TReferenceDpiScope();
    TReferenceDpiScope(const TReferenceDpiScope&) = delete;
    TReferenceDpiScope& operator=(const TReferenceDpiScope&) = delete;

private:
    TvxPrinter& FPrinter;
    int FSavedX;
    int FSavedY;
    bool FChanged = false;
};
