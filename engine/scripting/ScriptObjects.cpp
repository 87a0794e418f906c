#include "engine/scripting/ScriptObjects.h"

#include "engine/base/DevezDialog.h"
#include "engine/pages/Printer.h"
#include "platform/emf/Canvas.h"
#include "platform/graphics/Graphics.h"

// ---- progress dialog ---------------------------------------------------------------------

const ClassInfo& TScriptDevezDialog::StaticClassInfo()
{
    // Named as scripts know it; created only by CreateDevezDialog.
    static const ClassInfo info =
        ClassBuilder<TScriptDevezDialog, TObject>(QStringLiteral("TDevezDialog")).BuildAbstract();
    return info;
}

TScriptDevezDialog::TScriptDevezDialog(std::unique_ptr<IDevezDialog> dialog) : FDialog(std::move(dialog)) {}

TScriptDevezDialog::~TScriptDevezDialog() = default;

// ---- the page store's canvas -------------------------------------------------------------

const ClassInfo& TScriptPrinterCanvas::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TScriptPrinterCanvas, TComponent>(QStringLiteral("TScriptPrinterCanvas")).BuildAbstract();
    return info;
}

TScriptPrinterCanvas::TScriptPrinterCanvas(TvxPrinter* printer)
    : TComponent(printer), FPrinter(printer), FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>())
{
    FFont->OnChange = [this](TObject*) {
        if (!FSyncing)
            Current()->SetFont(FFont.get());
    };
    FPen->OnChange = [this](TObject*) {
        if (!FSyncing)
            Current()->SetPen(FPen.get());
    };
    FBrush->OnChange = [this](TObject*) {
        if (!FSyncing)
            Current()->SetBrush(FBrush.get());
    };
}

TScriptPrinterCanvas::~TScriptPrinterCanvas() = default;

TScriptPrinterCanvas* TScriptPrinterCanvas::For(TvxPrinter* printer)
{
    for (int i = 0; i < printer->ComponentCount(); ++i)
        if (auto* link = ObjectCast<TScriptPrinterCanvas>(printer->Components(i)))
            return link;
    return new TScriptPrinterCanvas(printer);
}

TCanvas* TScriptPrinterCanvas::Current() const
{
    return FPrinter->Canvas();
}

template <typename T>
T* TScriptPrinterCanvas::Mirror(T& standIn, const T* current)
{
    FSyncing = true;
    standIn.Assign(current);
    FSyncing = false;
    return &standIn;
}

TFont* TScriptPrinterCanvas::Font()
{
    return Mirror(*FFont, Current()->Font());
}

TPen* TScriptPrinterCanvas::Pen()
{
    return Mirror(*FPen, Current()->Pen());
}

TBrush* TScriptPrinterCanvas::Brush()
{
    return Mirror(*FBrush, Current()->Brush());
}
