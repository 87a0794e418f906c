#pragma once
// Page stores with known pages for the output tests, and what a recorded
// metafile says: its texts with their reference points.

#include "engine/output/PrintJob.h"
#include "engine/pages/Printer.h"
#include "platform/emf/GdiTypes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace outtest {

// A printer system with one printer "Office" (dpi, offsets, the A4 and A5
// papers) that records its jobs.
std::shared_ptr<TRecordingPrinterSystem> OfficePrinter(int dpi = 600, int offsetX = 0, int offsetY = 0);

// A red picture file (format "PNG" or "JPG") of width x height pixels that
// states the given pixels per inch, or none at all for 0.
QByteArray RedPictureFile(int width, int height, const char* format, int pixelsPerInch);

// The report text of an embedded picture object neither stretched nor sized
// by its box (MMWidth x MMHeight 1000 x 500), at the band's top left.
QString UnstretchedPicture(const QString& name, const QByteArray& fileBytes);

// A page store over the system whose document holds `pages` pages; page n
// shows "Page n" at (100, 200) pixels of its reference device. Pages listed
// in `landscape` are added in landscape.
std::unique_ptr<TvxPrinter> StoreWithPages(std::shared_ptr<IPrinterSystem> system, int pages,
                                           const std::vector<int>& landscape = {});

struct TDrawnText
{
    TPoint Ref;
    QString Text;
};

// Texts drawn by the EXTTEXTOUTW records of a metafile, in order.
std::vector<TDrawnText> TextsOf(const TMetafile& metafile);
// The texts joined by "|" ("" for a metafile without text).
QString TextLine(const TMetafile& metafile);

// The start of a report file: the form and its A4 page with 10 mm margins,
// up to where the page's further properties and bands follow.
QString A4PageHead();

// A picture's stored data as a property line (no indent): the graphic class
// and, but for a metafile, the length before the bytes.
QString PictureDataProperty(const QString& graphicClass, const QByteArray& bytes);

} // namespace outtest
