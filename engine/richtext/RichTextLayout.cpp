#include "engine/richtext/RichTextLayout.h"

#include "engine/richtext/RichTextFormat.h"
#include "engine/richtext/RichTextPictureHandler.h"
#include "engine/richtext/RtfReader.h"
#include "engine/richtext/RtfWriter.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/CanvasPaintDevice.h"
#include "platform/emf/FontMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>

// Lays documents out for the page store's resolution without drawing.
class TRichTextLayout::TResolutionDevice : public QPaintDevice
{
public:
    explicit TResolutionDevice(int dpi) : FDpi(dpi) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 1 << 20;
        case PdmWidthMM:
        case PdmHeightMM: return int((1 << 20) * 25.4 / FDpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return FDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int FDpi;
};

// The layout of a source document: none. Cutting the front of a text that is
// laid out makes Qt lay out all of its rest again (a table wholly); the
// source is edited page after page without that.
class TRichTextLayout::TNoLayout : public QAbstractTextDocumentLayout
{
public:
    explicit TNoLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

TRichTextLayout::TRichTextLayout(int dpi) : FDpi(dpi > 0 ? dpi : 96), FDevice(std::make_unique<TResolutionDevice>(FDpi))
{
    Reset();
}

TRichTextLayout::~TRichTextLayout() = default;

namespace {

// Texts longer than this (characters) are laid out a page at a time: a
// layout of the whole rest for every page costs the square of the length,
// and more for one long word, whose every line Qt measures to its end.
constexpr int kRichWholeLayoutLimit = 32 * 1024;
constexpr int kRichFirstWindow = 16 * 1024;
constexpr int kRichMinWindow = 512;

// The window for the next page of a text whose last page held `page`
// characters: a little more, so that a page rarely needs a second window.
int NextWindow(int page)
{
    return std::max(kRichMinWindow, page + page / 4 + 256);
}

} // namespace

std::unique_ptr<QTextDocument> TRichTextLayout::NewDocument() const
{
    // Laid out in the faces the canvas draws with.
    InstallFaceSubstitutes();
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    // Widths as the canvas measures them: design metrics, no hinting.
    document->setUseDesignMetrics(true);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(richtext::kDefaultPointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    option.setTabStopDistance(richtext::kDefaultTabTwips / richtext::ScreenTwipsPerPixel());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    return document;
}

void TRichTextLayout::Reset()
{
    FDocument = NewDocument();
    AttachLayout();
}

void TRichTextLayout::AttachLayout()
{
    // Attached to the empty document, with its device and width, before the
    // reader fills it in one edit: the text is laid out once. (A layout made
    // after the text is in lays it out for the screen first, and again for
    // the width.)
    FDocument->documentLayout()->setPaintDevice(FDevice.get());
    new TRichTextPictureHandler(FDocument->documentLayout());
    if (FWidth >= 0)
        FDocument->setTextWidth(FWidth);
}

void TRichTextLayout::Load(const QString& text)
{
    if (FHasLoaded && text == FLoaded)
        return;
    FSource.reset();
    FStart = TRestStart();
    FWindowEnd = -1;
    FLoaded = text;
    FHasLoaded = true;
    FRefusal.clear();
    if (text.size() > kRichWholeLayoutLimit) {
        // Read without a layout; the pages lay out its front.
        std::unique_ptr<QTextDocument> source = NewDocument();
        ReadRichText(text, *source, FDpi, &FRefusal);
        if (source->characterCount() > kRichWholeLayoutLimit) {
            FSource = std::move(source);
            FWindowGuess = kRichFirstWindow;
            Reset();
            return;
        }
    }
    // A fresh document: the resources of pictures read before go with the old one.
    Reset();
    ReadRichText(text, *FDocument, FDpi, &FRefusal);
}

void TRichTextLayout::SetWidth(int pixels)
{
    pixels = std::max(1, pixels);
    if (pixels == FWidth)
        return;
    FWidth = pixels;
    FDocument->setTextWidth(pixels);
}

double TRichTextLayout::Height() const
{
    return FDocument->documentLayout()->documentSize().height();
}

bool TRichTextLayout::IsEmpty() const
{
    return FSource ? CharacterCount() <= 1 : FDocument->isEmpty();
}

int TRichTextLayout::CharacterCount() const
{
    return FSource ? FSource->characterCount() - FStart.Offset : FDocument->characterCount();
}

namespace {

// The table at the top level of the document that holds position, if any.
QTextTable* TopLevelTableAt(QTextDocument& document, int position)
{
    QTextFrame* frame = document.frameAt(position);
    while (frame && frame->parentFrame() && frame->parentFrame() != document.rootFrame())
        frame = frame->parentFrame();
    return qobject_cast<QTextTable*>(frame);
}

// Whether the table's rows are laid out the same whatever rows follow them:
// every column has its own width.
bool HasFixedColumns(const QTextTable& table)
{
    const QTextTableFormat format = table.format();
    const QList<QTextLength> widths = format.columnWidthConstraints();
    if (widths.size() < format.columns())
        return false;
    return std::all_of(widths.begin(), widths.end(),
                       [](const QTextLength& w) { return w.type() == QTextLength::FixedLength; });
}

// Rows that share a cell merged down over them go to a page together: the
// last and the first of those the row is one of.
int LastRowJoinedTo(const QTextTable& table, int row)
{
    int last = row;
    for (int r = row; r <= last; ++r)
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            last = std::max(last, cell.row() + cell.rowSpan() - 1);
        }
    return std::min(last, table.rows() - 1);
}

int FirstRowJoinedTo(const QTextTable& table, int row)
{
    int first = row;
    for (int r = row; r >= first; --r)
        for (int c = 0; c < table.columns(); ++c)
            first = std::min(first, std::max(0, table.cellAt(r, c).row()));
    return first;
}

// Where the row begins in the document: at its first cell that begins in it
// (a cell merged down from above has its text before the row); a row of no
// cell of its own begins where the next one does.
int RowStart(const QTextTable& table, int row)
{
    for (int r = row; r < table.rows(); ++r)
        for (int c = 0; c < table.columns(); c += std::max(1, table.cellAt(r, c).columnSpan())) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() == r)
                return cell.firstPosition();
        }
    return table.lastPosition() + 1;
}

// Where the rows after the row begin in the document: past its last cell.
int RowEnd(const QTextTable& table, int row)
{
    return RowStart(table, row + 1) - 1;
}

// The cells of the row merged down into it from the rows above.
int CellsFromAbove(const QTextTable& table, int row)
{
    int count = 0;
    for (int c = 0; c < table.columns(); c += std::max(1, table.cellAt(row, c).columnSpan()))
        count += table.cellAt(row, c).row() < row;
    return count;
}

// Whether the block is the first of a table's first cell.
bool IsFirstCellOfTable(const QTextBlock& block)
{
    if (!block.isValid())
        return false;
    QTextTable* table = QTextCursor(block).currentTable();
    return table && table->firstPosition() == block.position();
}

} // namespace

void TRichTextLayout::LayOutWindow(int characters)
{
    Reset();
    const TWindow window = CopyRest(*FDocument, characters);
    FWindowEnd = window.End;
    FLastRowStart = window.LastRowStart;
}

TRichTextLayout::TWindow TRichTextLayout::CopyRest(QTextDocument& into, int characters) const
{
    const int end = FSource->characterCount() - 1;
    int cut = std::clamp(characters + FStart.Offset, FStart.Offset + 1, end);   // in the source
    // A table the window ends in goes into it up to the row the window ends
    // in when its rows do not depend on the rows after them; else whole.
    QTextTable* partial = nullptr;
    int partialLastRow = 0;
    if (cut < end) {
        QTextTable* table = TopLevelTableAt(*FSource, cut);
        if (table && HasFixedColumns(*table)
            && cut < table->cellAt(FirstRowJoinedTo(*table, table->rows() - 1), 0).firstPosition()) {
            partial = table;
            partialLastRow = LastRowJoinedTo(*table, RowAt(*table, cut));
        } else {
            for (QTextFrame* f = FSource->frameAt(cut); f && f != FSource->rootFrame(); f = f->parentFrame())
                if (qobject_cast<QTextTable*>(f))
                    cut = std::max(cut, f->lastPosition() + 1);
            cut = std::min(cut, end);
        }
    }
    // The pictures first: the layout measures them as the text goes in.
    CopyPictures(into, cut);
    TWindow window;
    QTextCursor at(&into);
    at.beginEditBlock();
    int from = FStart.Position;
    if (FStart.Table) {
        // The rest begins with the rows left of a table, in the paragraph
        // the table stands in (its text went with the first page).
        CopyBlockFormats(at, FSource->findBlock(FStart.Table->firstPosition() - 1));
        const int rows = partial == FStart.Table ? partialLastRow + 1 - FStart.Row
                                                 : FStart.Table->rows() - FStart.Row;
        AppendRows(at, *FStart.Table, FStart.Row, rows);
        at.movePosition(QTextCursor::End);
        from = FStart.Table->lastPosition() + 1;
    }
    // The paragraph that goes on keeps its format (a fragment that begins
    // inside it does not carry it).
    const int first = at.position();
    const auto keepFirstFormats = [&] {
        QTextCursor start(&into);
        start.setPosition(first);
        CopyBlockFormats(start, FSource->findBlock(from));
    };
    if (partial && partial != FStart.Table) {
        // The text before the table, its paragraph, then the first rows.
        const int front = partial->firstPosition() - 1;
        if (front > from)
            at.insertFragment(SourceRange(from, front));
        keepFirstFormats();
        CopyBlockFormats(at, FSource->findBlock(front));
        AppendRows(at, *partial, 0, partialLastRow + 1);
    } else if (from < cut) {
        at.insertFragment(SourceRange(from, cut));
        keepFirstFormats();
    }
    at.endEditBlock();
    if (partial) {
        const int lastRows = FirstRowJoinedTo(*partial, partialLastRow);
        window.LastRowStart = RowStart(*partial, lastRows) - FStart.Offset;
        cut = RowEnd(*partial, partialLastRow);
    }
    window.End = cut - FStart.Offset;
    return window;
}

int TRichTextLayout::RowAt(const QTextTable& table, int position)
{
    const QTextTableCell cell = table.cellAt(std::max(position, table.firstPosition()));
    return cell.isValid() ? cell.row() : 0;
}

void TRichTextLayout::CopyBlockFormats(QTextCursor& at, const QTextBlock& block)
{
    at.setBlockFormat(block.blockFormat());
    at.setBlockCharFormat(block.charFormat());
}

QTextDocumentFragment TRichTextLayout::SourceRange(int from, int to) const
{
    // Cursors outside an edit block measure their line in the block's
    // layout: for one long paragraph that is all of it.
    QTextCursor range(FSource.get());
    range.beginEditBlock();
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    const QTextDocumentFragment fragment = range.selection();
    range.endEditBlock();
    return fragment;
}

void TRichTextLayout::CopyPictures(QTextDocument& into, int end) const
{
    for (QTextBlock b = FSource->findBlock(FStart.Position); b.isValid() && b.position() < end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant image = FSource->resource(QTextDocument::ImageResource, name);
            if (image.isValid())
                into.addResource(QTextDocument::ImageResource, name, image);
        }
}

// Rows of a table of the source, each cell with its format and text; a
// merged cell once, over as many of the rows copied as it spans. A cell
// merged down from above the first row copied went with an earlier page:
// here it is empty, framed as it is.
void TRichTextLayout::AppendRows(QTextCursor& at, const QTextTable& table, int first, int rows) const
{
    QTextTable* copy = at.insertTable(rows, table.columns(), table.format());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell from = table.cellAt(first + r, c);
            if (from.column() != c || std::max(from.row(), first) != first + r)
                continue;
            QTextTableCell to = copy->cellAt(r, c);
            to.setFormat(from.format());
            QTextCursor cell = to.firstCursorPosition();
            const QTextBlock block = FSource->findBlock(from.firstPosition());
            // The character format of a cell's first paragraph is the cell's
            // own: its spans are the copy's, made by merging.
            QTextCharFormat mark = block.charFormat();
            mark.clearProperty(QTextFormat::TableCellRowSpan);
            mark.clearProperty(QTextFormat::TableCellColumnSpan);
            cell.setBlockFormat(block.blockFormat());
            cell.setBlockCharFormat(mark);
            if (from.row() >= first && from.lastPosition() > from.firstPosition())
                cell.insertFragment(SourceRange(from.firstPosition(), from.lastPosition()));
            const int down = std::min(from.row() + from.rowSpan(), first + rows) - (first + r);
            if (down > 1 || from.columnSpan() > 1)
                copy->mergeCells(r, c, down, from.columnSpan());
        }
}

int TRichTextLayout::WindowLimit() const
{
    if (FLastRowStart >= 0)
        return FLastRowStart;
    const QTextBlock last = FDocument->lastBlock();
    const QTextLayout* l = last.layout();
    return last.position() + (l && l->lineCount() > 0 ? l->lineAt(l->lineCount() - 1).textStart() : 0);
}

TRichTextLayout::TFit TRichTextLayout::Fit(double height, bool atLeastOneLine)
{
    if (!FSource)
        return FitLaidOut(height, atLeastOneLine);
    const int end = CharacterCount() - 1;
    int want = FWindowEnd >= 0 ? FWindowEnd : FWindowGuess;
    for (;;) {
        if (want != FWindowEnd)
            LayOutWindow(want);
        const TFit fit = FitLaidOut(height, atLeastOneLine);
        if (FWindowEnd >= end)
            return fit;
        // Lines before the window's last one break as in the whole text; a
        // fit that reaches the last line wants a larger window.
        if (fit.End >= 0 && fit.End <= WindowLimit()) {
            FWindowGuess = NextWindow(fit.End);
            return fit;
        }
        want = FWindowEnd * 2;
    }
}

TRichTextLayout::TFit TRichTextLayout::FitLaidOut(double height, bool atLeastOneLine) const
{
    TFit fit;
    const double total = Height();
    if (total <= height + 0.5) {
        fit.Height = total;
        return fit;
    }
    QAbstractTextDocumentLayout* layout = FDocument->documentLayout();
    bool first = true;
    for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
        QTextTable* table = QTextCursor(b).currentTable();
        if (table && table->parentFrame() == FDocument->rootFrame()) {
            // A table's rows go whole (and those a cell merged down joins,
            // together): the rest begins with the first row that does not
            // fit (a row taller than the space goes alone). Rows joined that
            // do not fit even a space of their own go as if not joined.
            const QTextTableFormat tf = table->format();
            const double scale = FDpi / 96.0;   // Qt scales table lengths from the screen's
            // The bottom of the text of cells of rows [from, to] (with
            // `own`, of those that begin in them only), and of their frames.
            const auto measure = [&](int from, int& to, bool own, double& textBottom, double& below) {
                textBottom = below = 0;
                for (int row = from; row <= to; ++row)
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(row, c);
                        if (own && cell.row() != row)
                            continue;
                        if (!own)
                            to = std::max(to, cell.row() + cell.rowSpan() - 1);
                        // (A cursor would measure where it stands in its line.)
                        const QTextBlock last = FDocument->findBlock(cell.lastPosition());
                        const QTextLayout* cl = last.layout();
                        const double top = layout->blockBoundingRect(last).top();
                        textBottom = std::max(textBottom, cl->lineCount() > 0
                                                              ? top + cl->lineAt(cl->lineCount() - 1).rect().bottom()
                                                              : layout->blockBoundingRect(last).bottom());
                        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                        const double padding = cf.hasProperty(QTextFormat::TableCellBottomPadding) ? cf.bottomPadding()
                                                                                                  : tf.cellPadding();
                        below = std::max(below, (padding + cf.bottomBorder()) * scale);
                    }
            };
            for (int r = 0; r < table->rows(); ++r) {
                int lastRow = r;
                double textBottom = 0, below = 0;
                measure(r, lastRow, false, textBottom, below);
                const bool fits = textBottom <= height + 0.5;
                if (!fits && !(first && atLeastOneLine)) {
                    fit.End = RowStart(*table, r);
                    return fit;
                }
                if (!fits && lastRow > r) {
                    for (int row = r; row <= lastRow; ++row) {
                        int self = row;
                        measure(row, self, true, textBottom, below);
                        if (textBottom > height + 0.5 && row > r) {
                            fit.End = RowStart(*table, row);
                            return fit;
                        }
                        fit.Height = std::min(std::max(height, textBottom), textBottom + below);
                    }
                } else {
                    fit.Height = std::min(std::max(height, textBottom), textBottom + below);
                }
                first = false;
                r = lastRow;
            }
            b = table->lastCursorPosition().block();
            continue;
        }
        const QTextLayout* l = b.layout();
        const double top = layout->blockBoundingRect(b).top();
        // The empty paragraph a table stands in is no progress: a page that
        // held only it and not the table's first row would hold it again.
        const bool holdsTable = b.length() <= 1 && IsFirstCellOfTable(b.next());
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const double bottom = top + line.rect().bottom();
            if (bottom > height + 0.5 && !(first && atLeastOneLine)) {
                fit.End = b.position() + line.textStart();
                return fit;
            }
            fit.Height = bottom;
            first = first && holdsTable;
        }
    }
    return fit;
}

QStringList TRichTextLayout::Draw(TCanvas& canvas, const TRect& area, double height)
{
    const int bottom = std::min(area.Bottom, area.Top + int(std::ceil(height)));
    if (bottom <= area.Top || area.Right <= area.Left)
        return {};
    TCanvasPaintDevice device(&canvas, TRect(area.Left, area.Top, area.Right, bottom));
    QPainter painter(&device);
    // Some paint engines apply their origin only once the transform changes.
    painter.setTransform(QTransform());
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines that start at the bottom are not drawn (nor recorded).
    context.clip = QRectF(0, 0, area.Width(), std::max(0.0, std::min<double>(bottom - area.Top, height) - 0.5));
    context.palette.setColor(QPalette::Text, Qt::black);
    QAbstractTextDocumentLayout* layout = FDocument->documentLayout();
    layout->draw(&painter, context);
    auto* pictures = dynamic_cast<TRichTextPictureHandler*>(layout->handlerForObject(QTextFormat::ImageObject));
    return pictures ? pictures->TakeProblems() : QStringList();
}

QString TRichTextLayout::TakeRest(int position)
{
    DropBefore(position);
    const QString rest = Rest();
    // Loading the rest again keeps what is loaded.
    FLoaded = rest;
    FHasLoaded = true;
    return rest;
}

QString TRichTextLayout::Rest() const
{
    if (!FSource)
        return WriteRichText(*FDocument, FDpi);
    std::unique_ptr<QTextDocument> rest = NewDocument();
    CopyRest(*rest, CharacterCount());
    return WriteRichText(*rest, FDpi);
}

void TRichTextLayout::DropBefore(int position)
{
    if (!FSource) {
        // The text laid out becomes the source of the pages to come, which
        // are laid out a page at a time as a long text's are.
        FSource = std::move(FDocument);
        FSource->setDocumentLayout(new TNoLayout(FSource.get()));
        FStart = TRestStart();
        FWindowGuess = NextWindow(position);
    }
    // The source stays as it is: the rest begins further on in it. A table
    // goes on from a whole row.
    if (position > 0) {
        const int at = std::min(position + FStart.Offset, FSource->characterCount() - 1);
        QTextTable* table = TopLevelTableAt(*FSource, at);
        if (table && at >= table->firstPosition()) {
            FStart.Table = table;
            FStart.Row = RowAt(*table, at);
            FStart.Position = RowStart(*table, FStart.Row);
            // The rest's paragraph before its rows ends with the first row's
            // mark; the empty cells that go on from above come before its text.
            FStart.Offset = FStart.Position - 1 - CellsFromAbove(*table, FStart.Row);
        } else {
            FStart = TRestStart{at, at, nullptr, 0};
        }
    }
    FHasLoaded = false;
    FWindowEnd = -1;
    FLastRowStart = -1;
    Reset();
}
