#include "engine/design/DesignLooks.h"

#include "engine/design/DesignPaint.h"
#include "engine/objects/Barcode.h"
#include "engine/objects/Chart.h"
#include "engine/objects/Frame.h"
#include "engine/objects/Graph.h"
#include "engine/objects/Label.h"
#include "engine/objects/Memo.h"
#include "engine/objects/Picture.h"
#include "engine/objects/ReportFont.h"
#include "engine/objects/Rich.h"
#include "engine/objects/Shape.h"
#include "engine/output/PdfEditObjects.h"
#include "engine/design/DesignLayout.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/ReportUnits.h"
#include "platform/barcode/AsBarcode.h"
#include "platform/classes/Strings.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/PictureDraw.h"

#include <QRandomGenerator>

#include <cmath>

void SelectScreenFont(TCanvas& canvas, const TFont& font)
{
    TFont screenFont;
    screenFont.SetPixelsPerInch(ScreenPixelsPerInch());
    screenFont.Assign(&font);
    canvas.SetFont(&screenFont);
}

void DrawCentredText(TCanvas& canvas, const TControl& control, const QString& text)
{
    const TSize size = canvas.TextExtent(text);
    canvas.TextOut(control.Width() / 2 - size.cx / 2, control.Height() / 2 - size.cy / 2, text);
}

namespace {

TRect ClientRectOf(const TControl& c)
{
    return TRect(0, 0, c.Width(), c.Height());
}

// ---- page ----------------------------------------------------------------------------------

void PaintPage(TControl& control, TCanvas& canvas)
{
    auto& page = static_cast<TvxrPage&>(control);
    const int w = page.Width();
    const int h = page.Height();
    canvas.Brush()->SetColor(clWhite);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Pen()->SetStyle(psClear);
    canvas.FillRect(TRect(0, 0, w, h));
    if (const TPicture* background = page.BackgroundPicture())
        StretchDrawPicture(canvas, TRect(0, 0, w, h), *background);

    // A line every centimetre, with its number.
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetColor(kDesignGridColor);
    TFont gridFont;
    gridFont.SetPixelsPerInch(ScreenPixelsPerInch());
    gridFont.SetColor(clGray);
    gridFont.SetSize(8);
    canvas.SetFont(&gridFont);
    for (int p = 0;; p += 100) {
        const int x = MMToScreenPix(p);
        if (x >= w)
            break;
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, h);
        canvas.TextOut(x + 2, 2, QString::number(p / 100));
    }
    for (int p = 0;; p += 100) {
        const int y = MMToScreenPix(p);
        if (y >= h)
            break;
        canvas.MoveTo(0, y);
        canvas.LineTo(w, y);
        canvas.TextOut(2, y + 2, QString::number(p / 100));
    }

    canvas.Pen()->SetStyle(psDot);
    canvas.Pen()->SetColor(clRed);
    canvas.Brush()->SetStyle(bsClear);
    const int top = MMToScreenPix(page.TopMargin());
    const int bottom = h - MMToScreenPix(page.BottomMargin());
    canvas.MoveTo(0, top);
    canvas.LineTo(w, top);
    canvas.MoveTo(0, bottom);
    canvas.LineTo(w, bottom);
    const int pageWidth = MMToScreenPix(page.PageWidth());
    for (int i = 0; i < page.SidePages(); ++i) {
        const int left = i * pageWidth + MMToScreenPix(page.LeftMargin());
        const int right = i * pageWidth + pageWidth - MMToScreenPix(page.RightMargin());
        canvas.MoveTo(left, 0);
        canvas.LineTo(left, h);
        canvas.MoveTo(right, 0);
        canvas.LineTo(right, h);
    }
}

// ---- band ----------------------------------------------------------------------------------

void PaintBand(TControl& control, TCanvas& canvas)
{
    auto& band = static_cast<TvxrCustomBand&>(control);
    const int w = band.Width();
    // A band of no height shows as a strip over its nested bands.
    const int h = DesignHeight(band);
    TFont font;
    font.Assign(band.Font());
    font.SetSize(8);
    SelectScreenFont(canvas, font);
    canvas.Pen()->SetStyle(psDot);
    canvas.Pen()->SetColor(clGray);
    canvas.Pen()->SetWidth(1);
    canvas.SetBrush(band.Brush());
    canvas.Rectangle(0, 0, w, h);

    if (band.Columns() > 1) {
        const int columnWidth = w / band.Columns();
        canvas.Brush()->SetColor(clSilver);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Pen()->SetColor(clWhite);
        canvas.Pen()->SetStyle(psSolid);
        for (int i = 1; i < band.Columns(); ++i)
            canvas.Rectangle(i * columnWidth, 1, (i + 1) * columnWidth, h - 1);
    }

    // The collapse button: a minus, with the plus's upright when collapsed.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetColor(clGray);
    canvas.Rectangle(w - 20, 6, w - 5, 21);
    canvas.Pen()->SetWidth(3);
    canvas.MoveTo(w - 17, 13);
    canvas.LineTo(w - 9, 13);
    if (band.Collapsed()) {
        canvas.MoveTo(w - 13, 9);
        canvas.LineTo(w - 13, 17);
    }
    canvas.Pen()->SetWidth(1);

    canvas.Font()->SetColor(kDesignColor);
    const int textHeight = canvas.TextHeight(QStringLiteral("Wj"));
    const int y = DesignTitleBottom(band) - textHeight - 2;
    canvas.TextOut(5, y, band.Name());
    const QString level = QStringLiteral("Level ") + QString::number(band.Level());
    // On a low band or a strip the text's line meets the collapse button's
    // rows: the level then stands left of the button instead of under it.
    const bool besideButton = y <= 20 && y + textHeight > 6;
    canvas.TextOut(w - canvas.TextWidth(level) - (besideButton ? 25 : 5), y, level);

    DrawFrameLines(canvas, TRect(0, 0, w, h), band.Frame(), *band.Pen());
}

// ---- printable objects ---------------------------------------------------------------------

void PaintPrintableBase(TvxrPrintable& printable, TCanvas& canvas)
{
    canvas.SetBrush(printable.Brush());
}

void PaintPrintable(TControl& control, TCanvas& canvas)
{
    PaintPrintableBase(static_cast<TvxrPrintable&>(control), canvas);
}

void FinishObject(TvxrPrintable& printable, TCanvas& canvas, bool frameLines)
{
    DrawSelectionCorners(canvas, TRect(0, 0, printable.Width() - 1, printable.Height() - 1));
    if (frameLines)
        DrawFrameLines(canvas, ClientRectOf(printable), printable.Frame(), *printable.Pen());
}

void FillClient(TvxrPrintable& printable, TCanvas& canvas)
{
    if (canvas.Brush()->Style() != bsClear)
        canvas.FillRect(ClientRectOf(printable));
}

void PaintLabel(TControl& control, TCanvas& canvas)
{
    auto& label = static_cast<TvxrLabel&>(control);
    PaintPrintableBase(label, canvas);
    SelectScreenFont(canvas, *label.Font());
    FillClient(label, canvas);
    const QString text = label.Caption();
    const TSize size = canvas.TextExtent(text.isEmpty() ? QStringLiteral("Wj") : text);
    const int offsetH = MMToScreenPix(label.MMOffsetH());
    const int offsetV = MMToScreenPix(label.MMOffsetV());
    int x = offsetH;
    if (label.Alignment() == taRightJustify)
        x = label.Width() - canvas.TextWidth(text) - offsetH;
    else if (label.Alignment() == taCenter)
        x = label.Width() / 2 - canvas.TextWidth(text) / 2;
    int y = offsetV;
    if (label.Layout() == tlCenter)
        y = label.Height() / 2 - size.cy / 2;
    else if (label.Layout() == tlBottom)
        y = label.Height() - size.cy - offsetV;
    canvas.TextOut(x, y, text);

    if (label.LinkLabel() || label.LinkedBy()) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(label.LinkLabel() ? clLime : clRed);
        canvas.FillRect(TRect(0, 0, 5, 5));
    }
    FinishObject(label, canvas, true);
}

void PaintMemo(TControl& control, TCanvas& canvas)
{
    auto& memo = static_cast<TvxrCustomMemo&>(control);
    PaintPrintableBase(memo, canvas);
    SelectScreenFont(canvas, *memo.Font());
    FillClient(memo, canvas);
    const TStrings& lines = *memo.Lines();
    if (lines.Count() == 0) {
        DrawCentredText(canvas, memo, memo.Name());
    } else {
        const int textHeight = canvas.TextHeight(QStringLiteral("Wj"));
        const int lineHeight = textHeight + int(std::lround(textHeight * memo.LineSpacing() / 10.0));
        int y = 0;
        for (int i = 0; i < lines.Count() && lineHeight > 0 && y + lineHeight <= memo.Height(); ++i) {
            TRect r(0, y, memo.Width(), y + lineHeight);
            canvas.DrawText(lines.Strings(i), r, DT_LEFT | DT_EXPANDTABS | DT_SINGLELINE | DT_NOPREFIX);
            y += lineHeight;
        }
    }
    FinishObject(memo, canvas, true);
}

void PaintRich(TControl& control, TCanvas& canvas)
{
    auto& rich = static_cast<TvxrPrintable&>(control);
    PaintPrintableBase(rich, canvas);
    SelectScreenFont(canvas, *rich.Font());
    FillClient(rich, canvas);
    canvas.Brush()->SetStyle(bsClear);
    DrawCentredText(canvas, rich, rich.ClassName());
    FinishObject(rich, canvas, true);
}

void PaintPicture(TControl& control, TCanvas& canvas)
{
    auto& picture = static_cast<TvxrCustomPicture&>(control);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetWidth(1);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clWhite);
    canvas.Rectangle(ClientRectOf(picture));
    const TPicture& image = *picture.Picture();
    const TSize size = image.IsEmpty() ? TSize{0, 0} : PictureSize(image);
    if (size.cx > 0 && size.cy > 0) {
        // Shown at the size it prints: its pixels at its file's own resolution.
        const TSize mm = PictureNaturalSizeMM(image);
        const TSize natural{MMToScreenPix(mm.cx), MMToScreenPix(mm.cy)};
        if (picture.AutoSizePicture() && (picture.Width() != natural.cx || picture.Height() != natural.cy))
            picture.SetBounds(picture.Left(), picture.Top(), natural.cx, natural.cy);
        if (picture.Stretch()) {
            TRect r = ClientRectOf(picture);
            const auto bottomRule = [&] { r.Bottom = r.Top + int(std::lround(double(size.cy) * r.Width() / size.cx)); };
            const auto rightRule = [&] { r.Right = r.Left + int(std::lround(double(size.cx) * r.Height() / size.cy)); };
            switch (picture.AspectRation()) {
            case arKeep: r.Width() < r.Height() ? bottomRule() : rightRule(); break;
            case arAdjustHeight: bottomRule(); break;
            case arAdjustWidth: rightRule(); break;
            default: break;
            }
            StretchDrawPicture(canvas, r, image);
        } else {
            StretchDrawPicture(canvas, TRect(0, 0, natural.cx, natural.cy), image);
        }
    }
    FinishObject(picture, canvas, false);
}

void PaintShape(TControl& control, TCanvas& canvas)
{
    auto& shape = static_cast<TvxrShape&>(control);
    PaintPrintableBase(shape, canvas);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetColor(shape.Brush()->Color());
    canvas.Rectangle(ClientRectOf(shape));
    canvas.SetPen(shape.Pen());
    canvas.SetBrush(shape.Brush());
    const int arrowSize = int(std::lround(ScreenPixelsPerInch() * 0.07874015748031496));
    shape.DrawShape(canvas, 0, 0, shape.Width(), shape.Height(), arrowSize);
    FinishObject(shape, canvas, false);
}

void PaintBarcode(TControl& control, TCanvas& canvas)
{
    auto& barcode = static_cast<TvxrBarcode&>(control);
    PaintPrintableBase(barcode, canvas);
    TAsBarcode& symbol = *barcode.Barcode();
    symbol.Left = 0;
    symbol.Top = 0;
    symbol.Width = barcode.Width();
    symbol.Height = barcode.Height();
    symbol.ShowTextFont()->SetPixelsPerInch(ScreenPixelsPerInch());
    symbol.ShowTextFont()->Assign(barcode.Font());
    // A barcode read from a file has its code but no text yet.
    if (barcode.BarcodeText().isEmpty() && !barcode.Code().isEmpty())
        barcode.UpdateDesignCode();
    try {
        symbol.DrawBarcode(canvas);
    } catch (const std::exception&) {
        // A code that cannot be drawn leaves the object empty at design time.
    }
    // The corners show where it is, also with no code to draw.
    DrawSelectionCorners(canvas, TRect(0, 0, barcode.Width() - 1, barcode.Height() - 1));
}

void PaintFrame(TControl& control, TCanvas& canvas)
{
    auto& frame = static_cast<TvxrFrame&>(control);
    canvas.Pen()->SetStyle(psClear);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clSilver);
    canvas.FillRect(ClientRectOf(frame));
    SelectScreenFont(canvas, *frame.Font());
    DrawCentredText(canvas, frame, frame.ClassName());
    FinishObject(frame, canvas, true);
}

// The chart's fonts take the object's font as it is (no resolution change).
void TakeGraphFont(TFont& target, const TvxrGraph& graph)
{
    target.SetName(graph.Font()->Name());
    target.SetStyle(graph.Font()->Style());
    target.SetSize(graph.Font()->Size());
}

void PaintGraph(TControl& control, TCanvas& canvas)
{
    auto& graph = static_cast<TvxrGraph&>(control);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetWidth(1);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clWhite);
    canvas.Rectangle(ClientRectOf(graph));
    TChart& chart = *graph.Chart();
    // Series without points show five sample points (a run clears them).
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        TChartSeries* series = chart.Series(i);
        if (!series->Points().empty())
            continue;
        for (const char* label : {"A", "B", "C", "D", "E"})
            series->Add(QRandomGenerator::global()->bounded(10), QString::fromLatin1(label));
    }
    chart.Width = graph.Width();
    chart.Height = graph.Height();
    TakeGraphFont(chart.TitleFont, graph);
    TakeGraphFont(chart.Legend.Font, graph);
    for (TChartAxis* axis : {&chart.LeftAxis, &chart.BottomAxis}) {
        TakeGraphFont(axis->LabelsFont, graph);
        TakeGraphFont(axis->TitleFont, graph);
    }
    graph.ApplySettings();
    try {
        chart.Draw(&canvas, ClientRectOf(graph));
    } catch (const std::exception&) {
        // A chart that cannot be drawn leaves its frame only.
    }
    DrawSelectionCorners(canvas, TRect(0, 0, graph.Width() - 1, graph.Height() - 1));
}

void PaintPdfEdit(TControl& control, TCanvas& canvas)
{
    static_cast<TvxrPdfEdit&>(control).PaintTo(canvas);
}

} // namespace

void RegisterBuiltInDesignLooks()
{
    RegisterDesignLook(TvxrPage::StaticClassInfo(), PaintPage);
    RegisterDesignLook(TvxrCustomBand::StaticClassInfo(), PaintBand);
    RegisterDesignLook(TvxrPrintable::StaticClassInfo(), PaintPrintable);
    RegisterDesignLook(TvxrLabel::StaticClassInfo(), PaintLabel);
    RegisterDesignLook(TvxrCustomMemo::StaticClassInfo(), PaintMemo);
    RegisterDesignLook(TvxrCustomRich::StaticClassInfo(), PaintRich);
    RegisterDesignLook(TvxrCustomPicture::StaticClassInfo(), PaintPicture);
    RegisterDesignLook(TvxrShape::StaticClassInfo(), PaintShape);
    RegisterDesignLook(TvxrBarcode::StaticClassInfo(), PaintBarcode);
    RegisterDesignLook(TvxrFrame::StaticClassInfo(), PaintFrame);
    RegisterDesignLook(TvxrPdfEdit::StaticClassInfo(), PaintPdfEdit);
    RegisterDesignLook(TvxrGraph::StaticClassInfo(), PaintGraph);
}
