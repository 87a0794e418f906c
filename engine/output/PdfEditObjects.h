#pragma once
// TvxrPdfEdit: a report object that places a fillable text field on the
// printed page. While the report runs it draws nothing; it attaches a
// TPdfEditExportObject to the page, which becomes an AcroForm text field
// (named after the object, with the page number appended: Total on page 3
// becomes Total3) when the page is written to a PDF, a sky-blue box with its
// text in the preview and on JPEG pictures, and nothing on paper.

#include "engine/objects/Printable.h"
#include "engine/pages/Printer.h"
#include "platform/classes/Alignment.h"

#include <memory>

class TvxrFont;
class TScriptEngine;

class TvxrPdfEdit : public TvxrPrintable
{
    LM_CLASS(TvxrPdfEdit)
public:
    explicit TvxrPdfEdit(TComponent* owner);
    ~TvxrPdfEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool Multiline() const { return FMultiline; }
    void SetMultiline(bool value);
    const QString& Text() const { return FText; }
    void SetText(const QString& value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;
    // Attaches the field to the page of the current canvas.
    void Print(int offsetX, int offsetY) override;

    // Design-time picture: a sky-blue box with the text (client pixels).
    void PaintTo(TCanvas& canvas) const;

private:
    TAlignment FAlignment = taLeftJustify;
    bool FMultiline = false;
    QString FText;
    bool FWordWrap = false;
};

// The field of one printed page (0.1 mm from the page's top-left corner).
class TPdfEditExportObject : public TSpecialPageObject
{
    LM_CLASS(TPdfEditExportObject)
public:
    TPdfEditExportObject();
    ~TPdfEditExportObject() override;

    QString Name;
    bool Multiline = false;
    QString Text;
    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    TvxrFont* Font() const { return FFont.get(); }

    // A PDF document gets a text field on its last page; the page store
    // (preview, JPEG) a sky-blue box (when it prints backgrounds) with the
    // text; any other output (paper) nothing.
    void RenderTo(TObject* target) override;
    // The preview's click: the text in the "Insert text" dialog.
    void Click() override;

private:
    std::unique_ptr<TvxrFont> FFont;
};

// DrawText flags of a field's text: the alignment, word wrap, tabs expanded.
uint32_t PdfEditDrawTextFlags(TAlignment alignment, bool wordWrap);

// Registers TvxrPdfEdit with the class registry and the report classes.
void RegisterPdfExportObjects();
