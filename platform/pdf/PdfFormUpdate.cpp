#include "platform/pdf/PdfFormUpdate.h"

#include "platform/values/CodePage.h"

#include <podofo/podofo.h>

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMap>

#include <algorithm>
#include <mutex>

using namespace PoDoFo;

namespace {

// PoDoFo reports through stderr unless told not to.
void QuietPoDoFo()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PdfError::EnableDebug(false);
        PdfError::EnableLogging(false);
    });
}

PdfString ToPdfString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return PdfString(reinterpret_cast<const pdf_utf8*>(utf8.constData()));
}

// The standard font closest to a family name: the three families every PDF
// reader has, in their bold and italic cuts.
QByteArray StandardFontName(const TPdfFieldFont& font)
{
    const QString family = font.Name.toLower();
    enum { Sans, Serif, Mono } kind = Sans;
    if (family.contains(QLatin1String("courier")) || family.contains(QLatin1String("mono")) ||
        family.contains(QLatin1String("consol")) || family.contains(QLatin1String("fixed")))
        kind = Mono;
    else if (family.contains(QLatin1String("times")) || family.contains(QLatin1String("georgia")) ||
             family.contains(QLatin1String("garamond")) || family.contains(QLatin1String("roman")) ||
             (family.contains(QLatin1String("serif")) && !family.contains(QLatin1String("sans"))))
        kind = Serif;
    switch (kind) {
    case Mono:
        return font.Bold ? (font.Italic ? "Courier-BoldOblique" : "Courier-Bold")
                         : (font.Italic ? "Courier-Oblique" : "Courier");
    case Serif:
        return font.Bold ? (font.Italic ? "Times-BoldItalic" : "Times-Bold")
                         : (font.Italic ? "Times-Italic" : "Times-Roman");
    case Sans:
        break;
    }
    return font.Bold ? (font.Italic ? "Helvetica-BoldOblique" : "Helvetica-Bold")
                     : (font.Italic ? "Helvetica-Oblique" : "Helvetica");
}

// The installed family that stands in for a font name (Arial is Liberation
// Sans here), as the pages drawn by Qt use it.
QString InstalledFamily(const TPdfFieldFont& font)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return font.Name;
    QFont f(font.Name);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    const QString family = QFontInfo(f).family();
    return family.isEmpty() ? font.Name : family;
}

bool WinAnsiText(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return IsAnsiEncodable(c, 1252); });
}

// A loaded document whose update carries a new information dictionary.
// PoDoFo numbers the trailer of an update after the highest object it
// writes; a fresh object keeps that number above every object of the file
// (an update that rewrote only the old dictionary would announce a size
// that hides the rest of the file).
class TUpdatableDocument : public PdfMemDocument
{
public:
    PdfInfo* RenewInfo()
    {
        PdfInfo* fresh = new PdfInfo(PdfDocument::GetObjects(), PdfInfo::ePdfInfoInitial_WriteModificationTime);
        PdfDictionary& to = fresh->GetObject()->GetDictionary();
        if (const PdfInfo* old = GetInfo()) {
            const PdfDictionary& from = old->GetObject()->GetDictionary();
            for (const auto& entry : from.GetKeys())
                if (entry.first != PdfName("ModDate") && !to.HasKey(entry.first))
                    to.AddKey(entry.first, *entry.second);
        }
        PdfDocument::GetTrailer()->GetDictionary().AddKey(PdfName("Info"), fresh->GetObject()->Reference());
        SetInfo(fresh);
        return fresh;
    }
};

class TFieldWriter
{
public:
    explicit TFieldWriter(PdfMemDocument& doc) : FDoc(doc)
    {
        // No default appearance of PoDoFo's own: every field carries ours.
        FForm = FDoc.GetAcroForm(ePdfCreateObject, ePdfAcroFormDefaultAppearance_None);
    }

    void Add(const TPdfDocument::TPlacedField& placed)
    {
        const TPdfTextField& f = placed.Field;
        PdfPage* page = FDoc.GetPage(placed.Page);
        if (!page)
            throw EPdfDocumentError(QStringLiteral("The PDF has no page %1.").arg(placed.Page + 1));
        const PdfRect media = page->GetMediaBox();
        const double w = std::max(1.0, f.Rect.width());
        const double h = std::max(1.0, f.Rect.height());
        const double left = media.GetLeft() + f.Rect.left();
        const double bottom = media.GetBottom() + media.GetHeight() - f.Rect.top() - h;

        PdfTextField field(page, PdfRect(left, bottom, w, h), &FDoc);
        field.SetFieldName(ToPdfString(f.Name));
        field.SetMultiLine(f.Multiline);
        if (f.MaxLen > 0)
            field.SetMaxLen(f.MaxLen);
        field.SetReadOnly(f.ReadOnly);
        field.SetText(ToPdfString(f.Value));
        PdfObject* dict = field.GetFieldObject();
        dict->GetDictionary().AddKey(PdfName("Q"), static_cast<pdf_int64>(std::clamp(int(f.Justification), 0, 2)));

        PdfFont* font = FontFor(f.Font, f.Value);
        const QColor color = f.Font.Color.isValid() ? f.Font.Color : QColor(Qt::black);
        const QByteArray da = QStringLiteral("/%1 %2 Tf %3 %4 %5 rg")
                                  .arg(QString::fromLatin1(font->GetIdentifier().GetName().c_str()))
                                  .arg(f.Font.Size, 0, 'f', 2)
                                  .arg(color.redF(), 0, 'f', 3)
                                  .arg(color.greenF(), 0, 'f', 3)
                                  .arg(color.blueF(), 0, 'f', 3)
                                  .toLatin1();
        dict->GetDictionary().AddKey(PdfName("DA"), PdfString(da.constData()));

        PdfAnnotation* widget = field.GetWidgetAnnotation();
        widget->SetFlags(ePdfAnnotationFlags_Print);
        PdfXObject appearance(PdfRect(0, 0, w, h), &FDoc);
        DrawAppearance(appearance, font, f, w, h, color);
        widget->SetAppearanceStream(&appearance);
    }

    void Finish()
    {
        // The fonts the fields name are listed in the form's resources.
        PdfObject* formObj = FForm->GetObject();
        PdfDictionary& formDict = formObj->GetDictionary();
        formDict.AddKey(PdfName("DA"), PdfString("/Helv 0 Tf 0 g"));
        PdfDictionary dr;
        PdfDictionary fonts;
        for (auto it = FFonts.cbegin(); it != FFonts.cend(); ++it)
            fonts.AddKey(it.value()->GetIdentifier(), it.value()->GetObject()->Reference());
        if (PdfFont* helv = StandardFont("Helvetica"))
            fonts.AddKey(PdfName("Helv"), helv->GetObject()->Reference());
        dr.AddKey(PdfName("Font"), fonts);
        formDict.AddKey(PdfName("DR"), dr);
    }

private:
    PdfMemDocument& FDoc;
    PdfAcroForm* FForm = nullptr;
    QMap<QByteArray, PdfFont*> FFonts;

    PdfFont* StandardFont(const QByteArray& name)
    {
        const QByteArray key = "std:" + name;
        if (PdfFont* f = FFonts.value(key))
            return f;
        PdfFont* f = FDoc.CreateFont(name.constData(), false, PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                                     PdfFontCache::eFontCreationFlags_AutoSelectBase14, false);
        if (f)
            FFonts.insert(key, f);
        return f;
    }

    // Texts that Windows-1252 holds use a standard font (nothing embedded);
    // other texts an embedded font of the family, with glyph identifiers.
    PdfFont* FontFor(const TPdfFieldFont& font, const QString& text)
    {
        if (!WinAnsiText(text)) {
            const QByteArray key = "cid:" + font.Name.toUtf8() + (font.Bold ? ":b" : "") + (font.Italic ? ":i" : "");
            if (PdfFont* f = FFonts.value(key))
                return f;
            try {
                PdfFont* f = FDoc.CreateFont(InstalledFamily(font).toUtf8().constData(), font.Bold, font.Italic, false,
                                             PdfEncodingFactory::GlobalIdentityEncodingInstance(),
                                             PdfFontCache::eFontCreationFlags_None, true);
                if (f) {
                    FFonts.insert(key, f);
                    return f;
                }
            } catch (const PdfError&) {
                // no such font on this system: the standard one shows what it can
            }
        }
        PdfFont* f = StandardFont(StandardFontName(font));
        if (!f)
            throw EPdfDocumentError(QStringLiteral("No font for the PDF field."));
        return f;
    }

    static void DrawAppearance(PdfXObject& xobj, PdfFont* font, const TPdfTextField& f, double w, double h,
                               const QColor& color)
    {
        PdfPainter painter;
        painter.SetPage(&xobj);
        painter.SetClipRect(0, 0, w, h);
        font->SetFontSize(float(f.Font.Size));
        painter.SetFont(font);
        painter.SetColor(color.redF(), color.greenF(), color.blueF());
        const EPdfAlignment align = f.Justification == pjCenter  ? ePdfAlignment_Center
                                    : f.Justification == pjRight ? ePdfAlignment_Right
                                                                 : ePdfAlignment_Left;
        const double pad = 2;
        const PdfString text = ToPdfString(f.Value);
        if (!f.Value.isEmpty()) {
            if (f.Multiline) {
                painter.DrawMultiLineText(pad, pad, std::max(1.0, w - 2 * pad), std::max(1.0, h - 2 * pad), text,
                                          align, ePdfVerticalAlignment_Top);
            } else {
                const PdfFontMetrics* m = font->GetFontMetrics();
                const double ascent = m->GetAscent();
                const double descent = m->GetDescent();   // negative
                const double baseline = (h - (ascent - descent)) / 2 - descent;
                painter.DrawTextAligned(pad, baseline, std::max(1.0, w - 2 * pad), text, align);
            }
        }
        painter.FinishPage();
    }
};

} // namespace

void UpdatePdfFile(const QString& fileName, const TPdfInfo& info,
                   const std::vector<TPdfDocument::TPlacedField>& fields)
{
    QuietPoDoFo();
    const QByteArray path = QFile::encodeName(fileName);
    try {
        TUpdatableDocument doc;
        doc.Load(path.constData(), true);
        PdfInfo* pdfInfo = doc.RenewInfo();
        if (!info.Title.isEmpty())
            pdfInfo->SetTitle(ToPdfString(info.Title));
        if (!info.Subject.isEmpty())
            pdfInfo->SetSubject(ToPdfString(info.Subject));
        if (!info.Keywords.isEmpty())
            pdfInfo->SetKeywords(ToPdfString(info.Keywords));
        if (!info.Author.isEmpty())
            pdfInfo->SetAuthor(ToPdfString(info.Author));
        if (!info.Creator.isEmpty())
            pdfInfo->SetCreator(ToPdfString(info.Creator));
        if (!fields.empty()) {
            TFieldWriter writer(doc);
            for (const TPdfDocument::TPlacedField& f : fields)
                writer.Add(f);
            writer.Finish();
        }
        doc.WriteUpdate(path.constData());
    } catch (const PdfError& e) {
        const char* what = PdfError::ErrorMessage(e.GetError());
        throw EPdfDocumentError(QStringLiteral("PDF update failed: %1").arg(QString::fromUtf8(what ? what : "unknown error")));
    }
}
