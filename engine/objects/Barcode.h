#pragma once
// TvxrBarcode: a barcode whose text is an expression, evaluated for every
// print and drawn by the barcode component in the object's rectangle.

#include "engine/objects/Printable.h"
#include "platform/barcode/BarcodeSymbol.h"

#include <memory>

class TAsBarcode;
class TvxRPNExpr;

class TvxrBarcode : public TvxrPrintable
{
    LM_CLASS(TvxrBarcode)
public:
    explicit TvxrBarcode(TComponent* owner);
    ~TvxrBarcode() override;

    // ---- published, forwarded to the barcode component ----
    int Modul() const;
    void SetModul(int value);
    double Ratio() const;
    void SetRatio(double value);
    TBarcodeType BarcodeType() const;
    void SetBarcodeType(TBarcodeType value);
    double Angle() const;
    void SetAngle(double value);
    TBarcodeOption ShowText() const;
    void SetShowText(TBarcodeOption value);
    bool CheckSum() const;
    void SetCheckSum(bool value);
    TShowTextPosition ShowTextPosition() const;
    void SetShowTextPosition(TShowTextPosition value);
    // The expression whose value the barcode encodes.
    QString Code() const;
    void SetCode(const QString& value);

    TAsBarcode* Barcode() const { return FBarcode.get(); }
    // The text the barcode encodes now.
    const QString& BarcodeText() const;

    // The barcode text := the code's value as text, or the message of the
    // exception its evaluation raised.
    void EvaluateCode();

    // Evaluates the code for the design view (a read report's barcode has
    // no text until then); failures leave it for the next run.
    void UpdateDesignCode();
    void Prepare() override;
    void PrepareForPrint() override;
    void Print(int offsetX, int offsetY) override;
    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;

private:
    std::unique_ptr<TAsBarcode> FBarcode;
    std::unique_ptr<TvxRPNExpr> FCode;
};
