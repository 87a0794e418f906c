#pragma once
// Page stores for the preview tests: pages of text (lines of numbers, so
// a page is as dense as a list report) with a title, optional PDF fields,
// and the preview window shown on them.

#include "engine/output/PdfEditObjects.h"
#include "engine/pages/Printer.h"
#include "engine/preview_widgets/PrintPreview.h"

#include <QRect>

#include <memory>

namespace previewtest {

// A page store over the system (nullptr: no printers) titled "Sales" whose
// document holds `pages` A4 pages of `lines` lines of text each, written
// below 60 mm so the top of every page stays white. Page n starts with
// "Page n". Margins: 20 mm left and right, 15 mm top and bottom, header
// and footer 10 mm from the edges. Pages listed in `landscape` lie across.
std::unique_ptr<TvxPrinter> TextStore(std::shared_ptr<IPrinterSystem> system, int pages, int lines = 40,
                                      const std::vector<int>& landscape = {});

// Puts a PDF text field on a page (1-based) at a rectangle in 0.1 mm.
TPdfEditExportObject* AddPdfField(TvxPrinter& store, int page, const QString& name, const QRect& area,
                                  const QString& text = QString());

// A preview on the store with its window open (not modally).
struct TOpenPreview
{
    TvxPrintPreview Preview{nullptr};
    TPrintPreviewForm* Form = nullptr;

    explicit TOpenPreview(TvxPrinter& store, int firstPage = 1);
    ~TOpenPreview();
    // The paint box point of a page point in 0.1 mm (the middle of its pixel).
    QPoint PointOf(int x, int y) const;
};

} // namespace previewtest
