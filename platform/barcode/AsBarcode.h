#pragma once
// TAsBarcode: the barcode component that report objects draw with. It
// encodes its text in its type and draws the symbol into its rectangle on a
// canvas: the bars as one filled path and the text as text, so the symbol
// stays a vector drawing in the page metafile and in PDF.
//
// Layout: Modul is the narrow module width in screen pixels (1/96 inch),
// converted to the canvas's resolution and narrowed when the symbol would not
// fit the rectangle; the bars start at the rectangle's left edge and fill its
// height less the text lines. Ratio is the wide-to-narrow ratio of the
// two-width symbologies. Angle (degrees, counter-clockwise) turns the symbol
// about the rectangle's centre, fitted into the rectangle.

#include "platform/barcode/BarcodeSymbol.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <memory>

class TCanvas;

class TAsBarcode
{
public:
    TAsBarcode();
    ~TAsBarcode();

    // The rectangle in device pixels of the canvas drawn on.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Modul() const { return FModul; }
    void SetModul(int value) { FModul = value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double value);
    TBarcodeType Typ() const { return FTyp; }
    void SetTyp(TBarcodeType value);
    double Angle() const { return FAngle; }
    void SetAngle(double value) { FAngle = value; }
    TBarcodeOption ShowText() const { return FShowText; }
    void SetShowText(TBarcodeOption value) { FShowText = value; }
    bool CheckSum() const { return FCheckSum; }
    void SetCheckSum(bool value);
    TShowTextPosition ShowTextPosition() const { return FShowTextPosition; }
    void SetShowTextPosition(TShowTextPosition value) { FShowTextPosition = value; }
    const QString& Text() const { return FText; }
    void SetText(const QString& value);
    // Font of the text lines (its pixels per inch should be the canvas's).
    TFont* ShowTextFont() const { return FFont.get(); }
    TColor ColorBar = clBlack;

    // The encoded symbol (encoded again after a change of text, type,
    // check sum or ratio).
    const TBarcodeSymbol& Symbol();
    // Why the text cannot be encoded; empty when it can.
    QString ErrorText() { return Symbol().Error; }

    // Draws the symbol; false (nothing drawn) when the text cannot be encoded.
    bool DrawBarcode(TCanvas& canvas);

private:
    int FModul = 1;
    double FRatio = 2.0;
    TBarcodeType FTyp = bcCode_2_5_interleaved;
    double FAngle = 0;
    TBarcodeOption FShowText = bcoNone;
    bool FCheckSum = false;
    TShowTextPosition FShowTextPosition = stpTopLeft;
    QString FText;
    std::unique_ptr<TFont> FFont;
    TBarcodeSymbol FSymbol;
    bool FEncoded = false;
};
