#pragma once
// TPdfDocument: one PDF file being written. Pages are painted with a QPainter
// on Qt's PDF writer; the document information and the fillable text fields
// are collected and added when the document ends, as an incremental update
// of the file Qt wrote (the pages are not rewritten).
//
// The file is written beside the target under a temporary name and renamed
// onto the target only when it is complete, so a failure never leaves a
// truncated or half-updated PDF behind, and an existing file at the target
// stays as it was until the new one replaces it.
//
// Geometry: page sizes and field rectangles are in PDF points (1/72 inch),
// measured from the page's top-left corner; the painter draws in device
// pixels of Resolution() dots per inch.

#include "platform/core/Exceptions.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPdfWriter;
class TPdfOutputFile;
class TTempFileBeside;

LM_DECLARE_EXCEPTION(EPdfDocumentError, Exception)

// The document information dictionary; empty entries are not written.
struct TPdfInfo
{
    QString Title;
    QString Subject;
    QString Keywords;
    QString Author;
    QString Creator;
};

enum TPdfJustification { pjLeft = 0, pjCenter = 1, pjRight = 2 };

struct TPdfFieldFont
{
    QString Name = QStringLiteral("Arial");
    double Size = 10;   // points
    bool Bold = false;
    bool Italic = false;
    QColor Color = Qt::black;
};

// A fillable text field (an AcroForm /Tx field with one widget).
struct TPdfTextField
{
    QString Name;
    QRectF Rect;   // points from the page's top-left corner
    QString Value;
    bool Multiline = false;
    TPdfJustification Justification = pjLeft;
    TPdfFieldFont Font;
    int MaxLen = 0;   // 0: no limit
    bool ReadOnly = false;
};

class TPdfDocument
{
public:
    TPdfDocument();
    // Abandons an unfinished document (its temporary file is removed).
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Dots per inch of the painter's device; set before BeginDoc.
    int Resolution() const { return FResolution; }
    void SetResolution(int dpi);
    TPdfInfo& Info() { return FInfo; }

    // Starts the document for the target file. Raises EPdfDocumentError when the
    // target's folder cannot take a file.
    void BeginDoc(const QString& fileName);
    bool Active() const { return FActive; }
    const QString& FileName() const { return FFileName; }

    // Starts a page of the given size (points; the first call starts the
    // first page). The size is always set before anything is drawn.
    void BeginPage(const QSizeF& sizePt);
    // The painter of the current page; nullptr before the first page.
    QPainter* Painter() const;
    // Number of pages begun so far.
    int PageCount() const { return FPageCount; }
    QSizeF PageSize() const { return FPageSize; }

    // Adds a text field to the current page. A name already given to a
    // field of this document gets "_2", "_3"... appended, so every field
    // keeps a value of its own. Returns the name used.
    QString AddTextField(const TPdfTextField& field);
    int FieldCount() const { return int(FFields.size()); }

    // Finishes the pages, adds the information and the fields, and puts the
    // file in place. Raises EPdfDocumentError (the target is then left untouched).
    void EndDoc();
    // Drops the document without touching the target.
    void Abort();

    // A field as it is stored for the update: its page (0-based) included.
    struct TPlacedField
    {
        int Page = 0;
        TPdfTextField Field;
    };

private:
    int FResolution = 1200;
    TPdfInfo FInfo;
    QString FFileName;
    std::unique_ptr<TTempFileBeside> FTemp;
    bool FActive = false;
    int FPageCount = 0;
    QSizeF FPageSize;
    std::unique_ptr<TPdfOutputFile> FOut;   // the temporary file the writer writes to
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FPainter;
    std::vector<TPlacedField> FFields;
    std::vector<QString> FFieldNames;

    void Cleanup();
    // The error for output that could not be written: the reason the file
    // gave (a full disk says so) and the folder it is in.
    EPdfDocumentError WriteError() const;
    bool OutputFailed() const;
};
