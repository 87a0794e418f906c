#include "engine/output/PdfEditObjects.h"

#include "engine/objects/ReportFont.h"
#include "engine/output/PageExport.h"
#include "engine/output/PdfEditPrompt.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/ReportClasses.h"
#include "engine/report/ReportTypes.h"
#include "platform/emf/Canvas.h"
#include "platform/script/ScriptEngine.h"

#include <mutex>

namespace {

TPdfJustification Justification(TAlignment a)
{
    switch (a) {
    case taCenter: return pjCenter;
    case taRightJustify: return pjRight;
    default: return pjLeft;
    }
}

void DrawFieldBox(TCanvas& canvas, const TRect& rect, const TFont& font, const QString& text, TAlignment alignment,
                  bool wordWrap, bool fill)
{
    if (fill) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clSkyBlue);
        canvas.FillRect(rect);
    }
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->Assign(&font);
    canvas.Font()->SetSize(font.Size());   // the size holds at the canvas's resolution
    TRect r = rect;
    canvas.DrawText(text, r, PdfEditDrawTextFlags(alignment, wordWrap));
}

} // namespace

uint32_t PdfEditDrawTextFlags(TAlignment alignment, bool wordWrap)
{
    uint32_t flags = DT_EXPANDTABS;
    if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment == taCenter)
        flags |= DT_CENTER;
    else
        flags |= DT_LEFT;
    if (wordWrap)
        flags |= DT_WORDBREAK;
    return flags;
}

// ---- TvxrPdfEdit ----------------------------------------------------------------------------

const ClassInfo& TvxrPdfEdit::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrPdfEdit, TvxrPrintable>(QStringLiteral("TvxrPdfEdit"))
            .Enumeration(QStringLiteral("Alignment"), &TvxrPdfEdit::Alignment, &TvxrPdfEdit::SetAlignment,
                         ReportAlignmentInfo(), taLeftJustify)
            .Boolean(QStringLiteral("Multiline"), &TvxrPdfEdit::Multiline, &TvxrPdfEdit::SetMultiline)
            .String(QStringLiteral("Text"), &TvxrPdfEdit::Text, &TvxrPdfEdit::SetText)
            .Boolean(QStringLiteral("WordWrap"), &TvxrPdfEdit::WordWrap, &TvxrPdfEdit::SetWordWrap, false)
            .Object(QStringLiteral("Font"), &TvxrPrintable::Font, &TvxrPrintable::SetFont, TvxrFont::StaticClassInfo())
            .Build();
    return info;
}

TvxrPdfEdit::TvxrPdfEdit(TComponent* owner) : TvxrPrintable(owner) {}

TvxrPdfEdit::~TvxrPdfEdit() = default;

void TvxrPdfEdit::SetAlignment(TAlignment value)
{
    FAlignment = value;
}

void TvxrPdfEdit::SetMultiline(bool value)
{
    FMultiline = value;
}

void TvxrPdfEdit::SetText(const QString& value)
{
    FText = value;
}

void TvxrPdfEdit::SetWordWrap(bool value)
{
    FWordWrap = value;
}

void TvxrPdfEdit::DeclareScriptVariable(TScriptEngine* script)
{
    if (script)
        script->AddRegisteredVariable(Name(), ClassName());
}

void TvxrPdfEdit::BindScriptVariable(TScriptEngine* script)
{
    if (script)
        script->SetVarToInstance(Name(), this);
}

void TvxrPdfEdit::Print(int offsetX, int offsetY)
{
    TvxrPrintable::Print(offsetX, offsetY);
    TvxrPage* page = GetPage();
    TvxPrinter* printer = page->Printer();
    if (AlignToBandBottom())
        SetMMHeight(GetBand()->WorkHeight() - MMTop());
    auto field = std::make_unique<TPdfEditExportObject>();
    field->Name = Name();
    field->Left = CalcSidePageLeft(offsetX);
    field->Top = page->YPos() + MMTop() + offsetY;
    field->Width = MMWidth();
    field->Height = MMHeight();
    field->Multiline = FMultiline;
    field->Text = FText;
    field->WordWrap = FWordWrap;
    field->Alignment = FAlignment;
    field->Font()->Assign(Font());
    const int pageIndex = printer->PageCount() - printer->OpenCanvasCount() + printer->CanvasIndex();
    printer->Pages(pageIndex)->AddSpecialObject(field.release());
}

void TvxrPdfEdit::PaintTo(TCanvas& canvas) const
{
    DrawFieldBox(canvas, TRect(0, 0, Width(), Height()), *Font(), FText, FAlignment, FWordWrap, true);
}

// ---- TPdfEditExportObject --------------------------------------------------------------------

const ClassInfo& TPdfEditExportObject::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TPdfEditExportObject, TSpecialPageObject>(QStringLiteral("TPdfEditExportObject")).BuildAbstract();
    return info;
}

TPdfEditExportObject::TPdfEditExportObject() : FFont(std::make_unique<TvxrFont>()) {}

TPdfEditExportObject::~TPdfEditExportObject() = default;

void TPdfEditExportObject::RenderTo(TObject* target)
{
    if (auto* pdf = dynamic_cast<TvxPdfExportTarget*>(target)) {
        TPdfDocument& doc = pdf->Document();
        const int l = MMToPoints(Left);
        const int t = MMToPoints(Top);
        const int r = l + MMToPoints(Width);
        const int b = t + MMToPoints(Height);
        TPdfTextField field;
        field.Name = Name + QString::number(doc.PageCount());
        field.Rect = QRectF(l, t, r - l, b - t);
        field.Value = Text;
        field.Multiline = Multiline;
        field.Justification = Justification(Alignment);
        field.Font.Name = FFont->Name();
        field.Font.Size = FFont->Size();
        field.Font.Bold = FFont->HasStyle(fsBold);
        field.Font.Italic = FFont->HasStyle(fsItalic);
        field.Font.Color = ColorToQColor(FFont->Color());
        doc.AddTextField(field);
        return;
    }
    if (auto* printer = dynamic_cast<TvxPrinter*>(target)) {
        const TRect rect(printer->MMToPixH(Left), printer->MMToPixV(Top), printer->MMToPixH(Left + Width),
                         printer->MMToPixV(Top + Height));
        DrawFieldBox(*printer->Canvas(), rect, *FFont, Text, Alignment, WordWrap, printer->PrintBackground());
    }
    // Paper shows neither the box nor the text.
}

void TPdfEditExportObject::Click()
{
    const TPdfEditTextPrompt prompt = PdfEditTextPrompt();
    QString text = Text;
    if (prompt && prompt(text, WordWrap, Alignment))
        Text = text;
}

// ---- registration ------------------------------------------------------------------------------

void RegisterPdfExportObjects()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitReportClasses();
        RegisterReportClass(TvxrPdfEdit::StaticClassInfo(), true, QStringLiteral("TVXRPDFEDIT"), nullptr, nullptr);
    });
}
