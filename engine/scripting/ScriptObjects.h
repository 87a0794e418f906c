#pragma once
// Objects that stand for something else in scripts: the progress dialog a
// script creates with CreateDevezDialog, and the drawing surface it reaches
// through PRINTER.Canvas.

#include "platform/classes/Component.h"

#include <memory>

class IDevezDialog;
class TvxPrinter;
class TCanvas;
class TFont;
class TPen;
class TBrush;

// The script's progress dialog (script class TDevezDialog): owns the
// window, or the headless state in a batch run.
class TScriptDevezDialog : public TObject
{
    LM_CLASS(TScriptDevezDialog)
public:
    explicit TScriptDevezDialog(std::unique_ptr<IDevezDialog> dialog);
    ~TScriptDevezDialog() override;

    IDevezDialog& Dialog() const { return *FDialog; }

private:
    std::unique_ptr<IDevezDialog> FDialog;
};

// PRINTER.Canvas in a script. The page store's canvases come and go with
// its pages, so a script holds this stand-in (one per page store, owned by
// it) and every call draws on the canvas current at that moment. Its font,
// pen and brush are kept here too and copied to that canvas when changed.
class TScriptPrinterCanvas : public TComponent
{
    LM_CLASS(TScriptPrinterCanvas)
public:
    explicit TScriptPrinterCanvas(TvxPrinter* printer);
    ~TScriptPrinterCanvas() override;

    // The stand-in of a page store, made on first use.
    static TScriptPrinterCanvas* For(TvxPrinter* printer);

    TvxPrinter* Printer() const { return FPrinter; }
    // The canvas at the page store's CanvasIndex; raises while no document
    // is open.
    TCanvas* Current() const;

    // The current canvas's font, pen and brush, as objects that stay valid.
    TFont* Font();
    TPen* Pen();
    TBrush* Brush();

private:
    TvxPrinter* FPrinter;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    bool FSyncing = false;

    // Copies the current canvas's object into its stand-in without passing
    // the change back to the canvas.
    template <typename T>
    T* Mirror(T& standIn, const T* current);
};
