#include "platform/barcode/AsBarcode.h"

#include "platform/emf/Canvas.h"
#include "platform/emf/CanvasPaintDevice.h"
#include "platform/emf/FontMetrics.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

TAsBarcode::TAsBarcode() : FFont(std::make_unique<TFont>()) {}

TAsBarcode::~TAsBarcode() = default;

void TAsBarcode::SetRatio(double value)
{
    if (value != FRatio) {
        FRatio = value;
        FEncoded = false;
    }
}

void TAsBarcode::SetTyp(TBarcodeType value)
{
    if (value != FTyp) {
        FTyp = value;
        FEncoded = false;
    }
}

void TAsBarcode::SetCheckSum(bool value)
{
    if (value != FCheckSum) {
        FCheckSum = value;
        FEncoded = false;
    }
}

void TAsBarcode::SetText(const QString& value)
{
    if (value != FText) {
        FText = value;
        FEncoded = false;
    }
}

const TBarcodeSymbol& TAsBarcode::Symbol()
{
    if (!FEncoded) {
        FSymbol = EncodeBarcodeSymbol(FTyp, FText, FCheckSum, FRatio);
        FEncoded = true;
    }
    return FSymbol;
}

namespace {

QFont QtFontOf(const TFont& f)
{
    QFont q(f.Name());
    q.setPixelSize(std::max(1, std::abs(f.Height())));
    q.setBold(f.HasStyle(fsBold));
    q.setItalic(f.HasStyle(fsItalic));
    q.setUnderline(f.HasStyle(fsUnderline));
    q.setStrikeOut(f.HasStyle(fsStrikeOut));
    return q;
}

QColor QtColorOf(TColor c)
{
    const COLORREF rgb = ColorToRGB(c);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

} // namespace

bool TAsBarcode::DrawBarcode(TCanvas& canvas)
{
    const TBarcodeSymbol& symbol = Symbol();
    if (!symbol.Error.isEmpty() || symbol.Bars.empty() || Width <= 0 || Height <= 0)
        return symbol.Error.isEmpty();

    // The layout box: the rectangle, or its transpose when the symbol stands
    // more upright than flat.
    const double rad = qDegreesToRadians(FAngle);
    const double c = std::cos(rad), s = std::sin(rad);
    const bool upright = std::abs(s) > std::abs(c);
    const double boxW = upright ? Height : Width;
    const double boxH = upright ? Width : Height;
    // The turned box's bounding box is fitted into the rectangle.
    const double turnedW = boxW * std::abs(c) + boxH * std::abs(s);
    const double turnedH = boxW * std::abs(s) + boxH * std::abs(c);
    const double fit = std::min({1.0, Width / turnedW, Height / turnedH});

    // Text lines.
    const QString code = symbol.Text.isEmpty() ? FText : symbol.Text;
    const QString typeName = BarcodeTypeName(FTyp);
    const bool top = FShowTextPosition <= stpTopCenter;
    QString topText, bottomText;
    switch (FShowText) {
    case bcoCode: (top ? topText : bottomText) = code; break;
    case bcoTyp: (top ? topText : bottomText) = typeName; break;
    case bcoBoth:
        (top ? topText : bottomText) = code;
        (top ? bottomText : topText) = typeName;
        break;
    default: break;
    }
    const auto metrics = TFontMetrics::For(LogFontFromFont(*FFont));
    const int lineHeight = metrics->Metric().tmHeight;
    const double barsTop = topText.isEmpty() ? 0 : lineHeight;
    const double barsBottom = std::max(barsTop + 1, boxH - (bottomText.isEmpty() ? 0 : lineHeight));

    double module = std::max(1, FModul) * canvas.DpiX() / 96.0;
    if (symbol.Width * module > boxW)
        module = boxW / symbol.Width;
    const double barsWidth = symbol.Width * module;

    TCanvasPaintDevice device(&canvas, TRect(Left, Top, Left + Width, Top + Height), false);
    QPainter p(&device);
    // Box coordinates: centre of the box on the centre of the rectangle.
    p.translate(Width / 2.0, Height / 2.0);
    p.rotate(-FAngle);
    p.scale(fit, fit);
    p.translate(-boxW / 2.0, -boxH / 2.0);

    QPainterPath bars;
    const double barsHeight = barsBottom - barsTop;
    for (const TBarcodeBar& b : symbol.Bars)
        bars.addRect(QRectF(b.X * module, barsTop + b.Y * barsHeight, b.Width * module, b.Height * barsHeight));
    p.fillPath(bars, QtColorOf(ColorBar));

    const auto drawLine = [&](const QString& text, double baseline) {
        if (text.isEmpty())
            return;
        const int w = metrics->TextWidth(text);
        double x = 0;
        switch (FShowTextPosition) {
        case stpTopRight:
        case stpBottomRight: x = barsWidth - w; break;
        case stpTopCenter:
        case stpBottomCenter: x = (barsWidth - w) / 2; break;
        default: break;
        }
        p.drawText(QPointF(x, baseline), text);
    };
    p.setFont(QtFontOf(*FFont));
    p.setPen(QtColorOf(FFont->Color()));
    drawLine(topText, metrics->Ascent());
    drawLine(bottomText, boxH - metrics->Descent());
    return true;
}
