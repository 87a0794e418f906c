#pragma once
// TvxrPrintable: the base of every object a band prints. It keeps the
// object's rectangle in layout units (0.1 mm, relative to its band) beside
// the control's screen rectangle, and declares the operations through which
// the band engine prepares, accumulates, evaluates and prints it.

#include "engine/report/ReportTypes.h"
#include "platform/classes/Controls.h"

#include <memory>

class TvxrCustomBand;
class TvxrPage;
class TvxrReport;
class TvxrFont;
class TvxrDataset;
class TvxPrinter;
class TScriptEngine;
class TvxRPNExpr;
struct TRect;

class TvxrPrintable : public TWinControl
{
    LM_CLASS(TvxrPrintable)
public:
    explicit TvxrPrintable(TComponent* owner);
    ~TvxrPrintable() override;

    // ---- published by the base ----
    int MMLeft() const
    {
        UpToDate();
        return FMMLeft;
    }
    void SetMMLeft(int value);
    int MMTop() const
    {
        UpToDate();
        return FMMTop;
    }
    void SetMMTop(int value);
    int MMWidth() const
    {
        UpToDate();
        return FMMWidth;
    }
    void SetMMWidth(int value);
    int MMHeight() const
    {
        UpToDate();
        return FMMHeight;
    }
    void SetMMHeight(int value);

    // ---- declared here, published by the descendants that use them ----
    bool AlignToBandBottom() const { return FAlignToBandBottom; }
    void SetAlignToBandBottom(bool value) { FAlignToBandBottom = value; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int value);
    TFrameBorder Frame() const { return FFrame; }
    void SetFrame(TFrameBorder value)
    {
        FFrame = value;
        Invalidate();
    }
    TvxrFont* Font() const { return FFont.get(); }
    void SetFont(TvxrFont* value);
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* value);
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* value);
    const QString& OnPrint() const { return FOnPrint; }
    void SetOnPrint(const QString& value) { FOnPrint = value; }
    const QString& OnPrinted() const { return FOnPrinted; }
    void SetOnPrinted(const QString& value) { FOnPrinted = value; }

    // ---- what the band engine calls ----
    // Once per run, before printing.
    virtual void Prepare() {}
    // For every printed record of a band that registered the object.
    virtual void Accumulate() {}
    virtual void DeclareScriptVariable(TScriptEngine* script) {}
    virtual void BindScriptVariable(TScriptEngine* script) {}
    // Before each print of the band's content: runs OnPrint.
    virtual void DoOnPrint();
    // After each print of the band's content: runs OnPrinted.
    virtual void DoOnPrinted();
    // After every object's DoOnPrint, before printing.
    virtual void PrepareForPrint() {}
    // After each printing round: whether the object continues on a new page.
    virtual bool HasMoreToPrint() { return false; }
    // Whether printing sets the height of the object's band (AutoSizeBand).
    virtual bool SizesBand() const { return false; }
    virtual void Print(int offsetX, int offsetY) {}

    // Nearest band among the parents; raises "Control <name> is not on a band.".
    TvxrCustomBand* GetBand() const;
    // The page of the object's band; nullptr when it has none.
    TvxrPage* FindPage() const;
    TvxrPage* GetPage() const;
    // The report the object's page is linked to; nullptr when none.
    TvxrReport* Report() const;
    TvxPrinter* Printer() const;
    // Selects the side page the object lies on and returns its left
    // position in 0.1 mm within that side page.
    int CalcSidePageLeft(int offsetX);
    // Lowest position in 0.1 mm for flowing content.
    int GetPageBottom() const;
    // Draws the Frame sides of a device rectangle with the object's Pen.
    void DrawFrame(const TRect& rect);

    void SetName(const QString& name) override;
    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void RunEvent(const QString& procName);
    // The script variable named after the object, of its class.
    void DeclareAsScriptVariable(TScriptEngine* script);
    void BindAsScriptVariable(TScriptEngine* script);
    // The report dataset named name, watched until it is freed; nullptr for
    // an empty name or a failed lookup (the failure is swallowed). previous
    // is the dataset linked before, no longer watched.
    TvxrDataset* LinkDataset(const QString& name, TvxrDataset* previous);
    // Gives an expression of the object the report's environment and
    // variable resolver, compiles it, and registers the object with the
    // bands that iterate the datasets its field references name.
    void PrepareExpression(TvxRPNExpr& expr);
    // True while an MM setter moves the pixel bounds.
    bool InMMSetter() const { return FInMMSetter; }

private:
    int FMMLeft = 0;
    int FMMTop = 0;
    int FMMWidth = 0;
    int FMMHeight = 0;
    bool FAlignToBandBottom = false;
    int FTabOrder = 0;
    TFrameBorder FFrame = 0;
    std::unique_ptr<TvxrFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    QString FOnPrint;
    QString FOnPrinted;
    bool FInMMSetter = false;

    void SetMMBounds(int left, int top, int width, int height);
};

