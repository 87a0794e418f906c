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
#include <QTextLayout>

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

void TRichTextLayout::Reset()
{
    FDocument = std::make_unique<QTextDocument>();
    FDocument->setUndoRedoEnabled(false);
    FDocument->setDocumentMargin(0);
    // Widths as the canvas measures them: design metrics, no hinting.
    FDocument->setUseDesignMetrics(true);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(richtext::kDefaultPointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    FDocument->setDefaultFont(font);
    QTextOption option = FDocument->defaultTextOption();
    option.setTabStopDistance(richtext::kDefaultTabTwips / richtext::ScreenTwipsPerPixel());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FDocument->setDefaultTextOption(option);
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
    // A fresh document: the resources of pictures read before go with the old one.
    Reset();
    ReadRichText(text, *FDocument, FDpi);
    FLoaded = text;
    FHasLoaded = true;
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
    return FDocument->isEmpty();
}

int TRichTextLayout::CharacterCount() const
{
    return FDocument->characterCount();
}

TRichTextLayout::TFit TRichTextLayout::Fit(double height, bool atLeastOneLine) const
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
    position = std::clamp(position, 0, CharacterCount() - 1);
    // The paragraph that goes on keeps its format (removing the paragraphs
    // before it would give it theirs).
    const QTextBlock kept = FDocument->findBlock(position);
    const QTextBlockFormat blockFormat = kept.blockFormat();
    const QTextCharFormat markFormat = kept.charFormat();
    QTextCursor cursor(FDocument.get());
    cursor.setPosition(0);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(markFormat);
    // The rest is read again: a layout whose front was cut away keeps the old
    // positions of its first lines.
    const QString rest = WriteRichText(*FDocument, FDpi);
    FHasLoaded = false;
    Load(rest);
    return rest;
}
