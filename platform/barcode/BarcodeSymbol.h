#pragma once
// The barcode types of the barcode component and their encoding into a
// symbol: bars in module units, ready to be drawn at any size. zint encodes
// every type but the Code 128 forms it cannot force to one subset (128A,
// 128C and the three EAN-128 forms), which our own encoder makes.

#include "platform/classes/TypeInfo.h"

#include <QString>

#include <vector>

enum TBarcodeType {
    bcCode_2_5_interleaved,
    bcCode_2_5_industrial,
    bcCode_2_5_matrix,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcCodeMSI,
    bcCodePostNet,
    bcCodeCodabar,
    bcCodeEAN8,
    bcCodeEAN13,
    bcCodeUPC_A,
    bcCodeUPC_E0,
    bcCodeUPC_E1,
    bcCodeUPC_Supp2,
    bcCodeUPC_Supp5,
    bcCodeEAN128A,
    bcCodeEAN128B,
    bcCodeEAN128C,
};
const EnumInfo& BarcodeTypeInfo();

// What text the symbol shows: none, the code, the type's name, both.
enum TBarcodeOption { bcoNone, bcoCode, bcoTyp, bcoBoth };
const EnumInfo& BarcodeOptionInfo();

enum TShowTextPosition { stpTopLeft, stpTopRight, stpTopCenter, stpBottomLeft, stpBottomRight, stpBottomCenter };
const EnumInfo& ShowTextPositionInfo();

// Registers the three enumerations by type name (idempotent).
void RegisterBarcodeTypes();

// The name a symbol shows for its type ("EAN-13", "Code 128B"...).
QString BarcodeTypeName(TBarcodeType type);

// One bar: X and Width in modules from the symbol's left edge; Y and Height
// as parts of the bar area's height (0 = top, 1 = bottom), so that the
// guard bars of EAN and UPC and the short bars of POSTNET keep their shape.
struct TBarcodeBar
{
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 1;
};

struct TBarcodeSymbol
{
    std::vector<TBarcodeBar> Bars;
    // From the first bar's left edge to the last bar's right edge, in modules.
    double Width = 0;
    // Human-readable text: the data with check digits and start/stop
    // characters as the symbology shows them.
    QString Text;
    // Why the data cannot be encoded (the encoder's message); empty on success.
    QString Error;
};

// Encodes text. checkSum adds the symbology's optional check digit (2 of 5,
// Code 39, MSI, Codabar); ratio (2.0 to 3.0, clamped) is the width of the
// wide elements of the two-width symbologies in narrow modules.
TBarcodeSymbol EncodeBarcodeSymbol(TBarcodeType type, const QString& text, bool checkSum, double ratio);

// Whether a type's elements come in two widths only (Ratio applies).
bool IsTwoWidthBarcode(TBarcodeType type);
