#include "engine/richtext/RichTextLayout.h"

#include "engine/richtext/RichTextFormat.h"
#include "engine/richtext/RtfReader.h"
#include "engine/richtext/RtfWriter.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/CanvasPaintDevice.h"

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
constexpr int kRichMinWindow = 2048;

} // namespace

std::unique_ptr<QTextDocument> TRichTextLayout::NewDocument() const
{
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
    if (FWidth >= 0)
        FDocument->setTextWidth(FWidth);
}

void TRichTextLayout::Load(const QString& text)
{
    if (FHasLoaded && text == FLoaded)
        return;
    FSource.reset();
    FWindowEnd = -1;
    FLoaded = text;
    FHasLoaded = true;
    if (text.size() > kRichWholeLayoutLimit) {
        // Read without a layout; the pages lay out its front.
        std::unique_ptr<QTextDocument> source = NewDocument();
        ReadRichText(text, *source, FDpi);
        if (source->characterCount() > kRichWholeLayoutLimit) {
            FSource = std::move(source);
            FWindowGuess = kRichFirstWindow;
            Reset();
            return;
        }
    }
    // A fresh document: the resources of pictures read before go with the old one.
    Reset();
    ReadRichText(text, *FDocument, FDpi);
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
    return FSource ? FSource->isEmpty() : FDocument->isEmpty();
}

int TRichTextLayout::CharacterCount() const
{
    return FSource ? FSource->characterCount() : FDocument->characterCount();
}

void TRichTextLayout::LayOutWindow(int characters)
{
    const int end = FSource->characterCount() - 1;
    int cut = std::clamp(characters, 1, end);
    if (cut < end) {
        // A table goes into the window whole.
        for (QTextFrame* f = FSource->frameAt(cut); f && f != FSource->rootFrame(); f = f->parentFrame())
            if (qobject_cast<QTextTable*>(f))
                cut = std::max(cut, f->lastPosition() + 1);
        cut = std::min(cut, end);
    }
    Reset();
    // The pictures first: the layout measures them as the text goes in.
    for (QTextBlock b = FSource->begin(); b.isValid() && b.position() < cut; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant image = FSource->resource(QTextDocument::ImageResource, name);
            if (image.isValid())
                FDocument->addResource(QTextDocument::ImageResource, name, image);
        }
    // Cursors outside an edit block measure their line in the block's
    // layout: for one long paragraph that is all of it.
    QTextCursor from(FSource.get());
    from.beginEditBlock();
    from.setPosition(0);
    from.setPosition(cut, QTextCursor::KeepAnchor);
    const QTextDocumentFragment front = from.selection();
    from.endEditBlock();
    QTextCursor into(FDocument.get());
    into.beginEditBlock();
    into.insertFragment(front);
    into.endEditBlock();
    FWindowEnd = cut;
}

int TRichTextLayout::LastLineStart() const
{
    const QTextBlock last = FDocument->lastBlock();
    const QTextLayout* l = last.layout();
    return last.position() + (l && l->lineCount() > 0 ? l->lineAt(l->lineCount() - 1).textStart() : 0);
}

TRichTextLayout::TFit TRichTextLayout::Fit(double height, bool atLeastOneLine)
{
    if (!FSource)
        return FitLaidOut(height, atLeastOneLine);
    const int end = FSource->characterCount() - 1;
    int want = FWindowEnd >= 0 ? FWindowEnd : FWindowGuess;
    for (;;) {
        if (want != FWindowEnd)
            LayOutWindow(want);
        const TFit fit = FitLaidOut(height, atLeastOneLine);
        if (FWindowEnd >= end)
            return fit;
        // Lines before the window's last one break as in the whole text; a
        // fit that reaches the last line wants a larger window.
        if (fit.End >= 0 && fit.End <= LastLineStart()) {
            FWindowGuess = std::max(kRichMinWindow, fit.End + fit.End / 2 + 1024);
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
            // A table's rows go whole: the rest begins with the first row
            // that does not fit (a row taller than the space goes alone).
            const QTextTableFormat tf = table->format();
            const double scale = FDpi / 96.0;   // Qt scales table lengths from the screen's
            for (int r = 0; r < table->rows(); ++r) {
                double textBottom = 0, below = 0;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    const QTextBlock last = cell.lastCursorPosition().block();
                    const QTextLayout* cl = last.layout();
                    const double top = layout->blockBoundingRect(last).top();
                    textBottom = std::max(textBottom, cl->lineCount() > 0
                                                          ? top + cl->lineAt(cl->lineCount() - 1).rect().bottom()
                                                          : layout->blockBoundingRect(last).bottom());
                    below = std::max(below, (tf.cellPadding() + cell.format().toTableCellFormat().bottomBorder()) * scale);
                }
                if (textBottom > height + 0.5 && !(first && atLeastOneLine)) {
                    fit.End = table->cellAt(r, 0).firstPosition();
                    return fit;
                }
                fit.Height = std::min(std::max(height, textBottom), textBottom + below);
                first = false;
            }
            b = table->lastCursorPosition().block();
            continue;
        }
        const QTextLayout* l = b.layout();
        const double top = layout->blockBoundingRect(b).top();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const double bottom = top + line.rect().bottom();
            if (bottom > height + 0.5 && !(first && atLeastOneLine)) {
                fit.End = b.position() + line.textStart();
                return fit;
            }
            fit.Height = bottom;
            first = false;
        }
    }
    return fit;
}

void TRichTextLayout::Draw(TCanvas& canvas, const TRect& area, double height)
{
    const int bottom = std::min(area.Bottom, area.Top + int(std::ceil(height)));
    if (bottom <= area.Top || area.Right <= area.Left)
        return;
    TCanvasPaintDevice device(&canvas, TRect(area.Left, area.Top, area.Right, bottom));
    QPainter painter(&device);
    // Some paint engines apply their origin only once the transform changes.
    painter.setTransform(QTransform());
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines that start at the bottom are not drawn (nor recorded).
    context.clip = QRectF(0, 0, area.Width(), std::max(0.0, std::min<double>(bottom - area.Top, height) - 0.5));
    context.palette.setColor(QPalette::Text, Qt::black);
    FDocument->documentLayout()->draw(&painter, context);
}

QString TRichTextLayout::TakeRest(int position)
{
    DropBefore(position);
    if (!FSource)
        return FLoaded;
    const QString rest = Rest();
    // Loading the rest again keeps what is loaded.
    FLoaded = rest;
    FHasLoaded = true;
    return rest;
}

QString TRichTextLayout::Rest() const
{
    return WriteRichText(FSource ? *FSource : *FDocument, FDpi);
}

void TRichTextLayout::DropBefore(int position)
{
    if (!FSource) {
        CutFront(*FDocument, position);
        // The rest is read again: a layout whose front was cut away keeps
        // the old positions of its first lines.
        const QString rest = WriteRichText(*FDocument, FDpi);
        FHasLoaded = false;
        Load(rest);
        return;
    }
    // The long text is not laid out: cut it where it is, and lay out the
    // next page's window afresh.
    QTextCursor edit(FSource.get());
    edit.beginEditBlock();
    CutFront(*FSource, position);
    edit.endEditBlock();
    FHasLoaded = false;
    FWindowEnd = -1;
    Reset();
}

void TRichTextLayout::CutFront(QTextDocument& document, int position)
{
    position = std::clamp(position, 0, document.characterCount() - 1);
    // A table goes on from a whole row: the rows before it and the text
    // before the table are done.
    {
        QTextCursor at(&document);
        at.setPosition(position);
        QTextTable* table = at.currentTable();
        if (table && table->parentFrame() == document.rootFrame()) {
            const int row = table->cellAt(position).row();
            if (row > 0)
                table->removeRows(0, row);
            // The paragraph the table stands in stays, emptied.
            const QTextBlock holder = document.findBlock(table->firstPosition() - 1);
            QTextCursor before(&document);
            before.setPosition(0);
            before.setPosition(holder.position(), QTextCursor::KeepAnchor);
            before.removeSelectedText();
            return;
        }
    }
    // The paragraph that goes on keeps its format (removing the paragraphs
    // before it would give it theirs).
    const QTextBlock kept = document.findBlock(position);
    const QTextBlockFormat blockFormat = kept.blockFormat();
    const QTextCharFormat markFormat = kept.charFormat();
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(markFormat);
}
