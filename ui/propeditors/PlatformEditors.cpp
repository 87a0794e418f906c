/*
 * Property editors for platform types: component references, captions, modal results, colours,
 * fonts, charsets, dates and times, shortcuts, component names, cursors and brush and pen styles.
 * Each turns the stored ordinal, float or object into the inspector's text and parses text back,
 * offering value lists from identifier tables, fixed name lists, installed fonts or the designer.
 * The colour, cursor, brush and pen editors also draw a sample before the text of each list entry,
 * and the colour and font editors open dialogs through DialogProvider.
 */
#include "ui/propeditors/PlatformEditors.h"

#include "engine/widgets/DialogProvider.h"
#include "platform/classes/Component.h"
#include "platform/classes/Menus.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "platform/values/FormatSettings.h"
#include "ui/propeditors/CursorImages.h"
#include "ui/propeditors/PropEditorDesigner.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <memory>

namespace {

// The last colour entry; choosing it, in any case, opens the colour dialog instead of setting a
// value.
const QString kOther = QStringLiteral("Other...");
// Shown for shortcut 0 and accepted back, in any case, as 0.
const QString kNoShortCut = QStringLiteral("(None)");

// The names of an identifier table (colours, charsets, cursors), in order.
void identNames(const QString& typeName, const TGetStrProc& proc)
{
    // A type with no identifier table offers no names.
    if (const auto* map = IdentMapOf(typeName))
        for (const IdentMapEntry& e : *map)
            proc(e.name);
}

// Draws the text part of a list item that starts after a sample.
void drawTextAfter(const TPropertyEditor& editor, const QString& value, QPainter& painter, const QRect& rect,
                   int sampleRight, bool selected)
{
    // The qualified call reaches the base drawing directly, so a derived ListDrawValue is not
    // entered again; the text gets the rect from sampleRight to the item's bottom right.
    editor.TPropertyEditor::ListDrawValue(value, painter, QRect(QPoint(sampleRight, rect.top()), rect.bottomRight()),
                                          selected);
}

QFont qFontOf(const TFont& font)
{
    QFont q(font.Name());
    // Qt needs a positive point size, so sizes of 0 or less become 1.
    q.setPointSize(std::max(1, font.Size()));
    q.setBold(font.HasStyle(fsBold));
    q.setItalic(font.HasStyle(fsItalic));
    q.setUnderline(font.HasStyle(fsUnderline));
    q.setStrikeOut(font.HasStyle(fsStrikeOut));
    return q;
}

// The chosen face, size and styles; colour and charset stay.
void assignQFont(TFont& font, const QFont& q)
{
    font.SetName(q.family());
    // pointSize is -1 for a font sized in pixels; the TFont then keeps its size.
    if (q.pointSize() > 0)
        font.SetSize(q.pointSize());
    // The styles are rebuilt as bit masks of the four enum values and replace the old set, so any
    // other style bit is cleared.
    TFontStyles style = 0;
    if (q.bold())
        style |= 1u << fsBold;
    if (q.italic())
        style |= 1u << fsItalic;
    if (q.underline())
        style |= 1u << fsUnderline;
    if (q.strikeOut())
        style |= 1u << fsStrikeOut;
    font.SetStyle(style);
}

} // namespace

const QStringList& ModalResultNames()
{
    // The index is the ordinal value: mrNone is 0, mrOk 1, up to mrYesToAll at 10; GetValue and
    // SetValue rely on this order.
    static const QStringList names = {
        QStringLiteral("mrNone"), QStringLiteral("mrOk"),  QStringLiteral("mrCancel"),  QStringLiteral("mrAbort"),
        QStringLiteral("mrRetry"), QStringLiteral("mrIgnore"), QStringLiteral("mrYes"), QStringLiteral("mrNo"),
        QStringLiteral("mrAll"), QStringLiteral("mrNoToAll"), QStringLiteral("mrYesToAll")};
    return names;
}

// ---- TComponentProperty -------------------------------------------------------------------

TPropertyAttributes TComponentProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList, paRevertable});
}

QString TComponentProperty::GetValue() const
{
    if (!Designer())
        return QString();
    // Shows the designer's name for the referenced object; without a designer the value is empty.
    return Designer()->GetComponentName(dynamic_cast<TComponent*>(GetObjValue()));
}

void TComponentProperty::GetValues(const TGetStrProc& proc) const
{
    // Lists only components of the property's class, and nothing when the property has no class
    // type.
    if (Designer() && GetPropInfo()->ClassType)
        Designer()->GetComponentNames(*GetPropInfo()->ClassType, proc);
}

void TComponentProperty::SetValue(const QString& value)
{
    // Empty text clears the reference.
    if (value.isEmpty()) {
        SetObjValue(nullptr);
        return;
    }
    TComponent* component = Designer() ? Designer()->GetComponent(value) : nullptr;
    const ClassInfo* type = GetPropInfo()->ClassType;
    // Rejected when the designer knows no such name or the component is not of the property's
    // class; with no class type any component is accepted.
    if (!component || (type && !component->InheritsFrom(*type)))
        RaiseInvalidPropertyValue();
    SetObjValue(component);
}

void TComponentProperty::Edit()
{
    const TEditGesture gesture = CurrentEditGesture();
    auto* referenced = dynamic_cast<TComponent*>(GetObjValue());
    // Ctrl with the left button selects the referenced component in the designer instead of
    // editing the reference.
    if ((gesture.Modifiers & Qt::ControlModifier) && (gesture.Buttons & Qt::LeftButton) && referenced && Designer()) {
        Designer()->SelectComponent(referenced);
        return;
    }
    TPropertyEditor::Edit();
}

// ---- TCaptionProperty, TModalResultProperty -------------------------------------------------

TPropertyAttributes TCaptionProperty::GetAttributes() const
{
    return Attrs({paMultiSelect, paAutoUpdate, paRevertable});
}

TPropertyAttributes TModalResultProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paRevertable});
}

QString TModalResultProperty::GetValue() const
{
    const int64_t value = GetOrdValue();
    // Ordinals outside the list are shown as numbers: 42 gives "42".
    if (value >= 0 && value < ModalResultNames().size())
        return ModalResultNames()[int(value)];
    return QString::number(value);
}

void TModalResultProperty::GetValues(const TGetStrProc& proc) const
{
    for (const QString& name : ModalResultNames())
        proc(name);
}

void TModalResultProperty::SetValue(const QString& value)
{
    if (value.isEmpty()) {
        // Empty text stores 0, which is mrNone.
        SetOrdValue(0);
        return;
    }
    // Names match in any case, so "mrok" stores 1; other text is parsed as an integer by the base
    // editor.
    for (int i = 0; i < ModalResultNames().size(); ++i)
        if (ModalResultNames()[i].compare(value, Qt::CaseInsensitive) == 0) {
            SetOrdValue(i);
            return;
        }
    TIntegerProperty::SetValue(value);
}

// ---- TColorProperty --------------------------------------------------------------------------

TPropertyAttributes TColorProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paRevertable});
}

QString TColorProperty::GetValue() const
{
    // ColorToString gives an identifier or a number, which SetValue accepts back.
    return ColorToString(TColor(GetOrdValue()));
}

void TColorProperty::GetValues(const TGetStrProc& proc) const
{
    identNames(QStringLiteral("TColor"), proc);
    proc(kOther);
}

void TColorProperty::SetValue(const QString& value)
{
    if (value.isEmpty()) {
        // Empty text stores 0.
        SetOrdValue(0);
        return;
    }
    if (value.compare(kOther, Qt::CaseInsensitive) == 0) {
        // The dialog starts at the current colour; cancelling leaves the value, and only red,
        // green and blue of the chosen colour are stored.
        QColor color = ColorToQColor(TColor(GetOrdValue()));
        if (DialogProvider().SelectColor(color))
            SetOrdValue(RGBToColor(color.red(), color.green(), color.blue()));
        return;
    }
    // Colour identifiers are tried before numbers.
    if (const auto ident = IdentToInt(QStringLiteral("TColor"), value)) {
        SetOrdValue(*ident);
        return;
    }
    // Eight hexadecimal digits wrap into the 32-bit pattern, so that every
    // value this editor shows ($80000019...) can be typed back.
    int pattern = 0;
    if (TryStrToInt(value, pattern)) {
        SetOrdValue(pattern);
        return;
    }
    // Text TryStrToInt rejects goes to the integer editor's own parsing.
    TIntegerProperty::SetValue(value);
}

void TColorProperty::ListMeasureWidth(const QString&, const QFontMetrics& metrics, int& width) const
{
    // Adds room for a square as wide as a text line plus a 4-pixel gap.
    width += metrics.height() + 4;
}

void TColorProperty::ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const
{
    const int side = rect.height();
    // Entries that are no identifier, such as "Other...", get a white square.
    const auto color = IdentToInt(QStringLiteral("TColor"), value);
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(color ? ColorToQColor(TColor(*color)) : QColor(Qt::white));
    // The square is inset by one pixel with a side of height - 3, and the text starts 4 pixels
    // after the square's full side.
    painter.drawRect(QRect(rect.left() + 1, rect.top() + 1, side - 3, side - 3));
    painter.restore();
    drawTextAfter(*this, value, painter, rect, rect.left() + side + 4, selected);
}

// ---- TFontProperty, TFontNameProperty, TFontCharsetProperty -------------------------------------

TPropertyAttributes TFontProperty::GetAttributes() const
{
    // The value is not typed; it is edited through the dialog or the subproperties.
    return Attrs({paSubProperties, paDialog, paMultiSelect, paReadOnly});
}

void TFontProperty::Edit()
{
    const auto* current = dynamic_cast<const TFont*>(GetObjValue());
    // Without a current font the dialog starts from a default QFont.
    const QFont offered = current ? qFontOf(*current) : QFont();
    // The dialog lists installed faces only: a face that is not installed
    // is offered as the face that stands in for it.
    QFont shown = offered;
    if (!QFontDatabase::families().contains(offered.family()))
        shown.setFamily(QFontInfo(offered).family());
    QFont chosen = shown;
    if (!DialogProvider().SelectFont(chosen))
        return;
    // The stand-in handed back unchanged keeps the face the font names.
    if (current && chosen.family() == shown.family())
        chosen.setFamily(offered.family());
    // Applied to each selected component, each getting a new font built from the first component's
    // font (or its own when there is none) with the chosen face, size and styles.
    for (int i = 0; i < PropCount(); ++i) {
        const PropInfo& prop = *GetPropInfoAt(i);
        auto* held = dynamic_cast<TFont*>(GetObjValueAt(i));
        // The new value is of the property's own class (a setter taking a
        // font subclass sees nothing in a plain font).
        std::unique_ptr<TObject> made;
        // Abstract classes and classes outside TFont fall back to a plain TFont below.
        if (prop.ClassType && prop.ClassType->InheritsFrom(TFont::StaticClassInfo()) && !prop.ClassType->IsAbstract())
            made.reset(prop.ClassType->Create(nullptr));
        auto* font = dynamic_cast<TFont*>(made.get());
        if (!font) {
            made = std::make_unique<TFont>();
            font = static_cast<TFont*>(made.get());
        }
        if (current)
            font->Assign(current);
        else if (held)
            font->Assign(held);
        assignQFont(*font, chosen);
        if (prop.SetObject)
            prop.SetObject(*GetComponent(i), font);
        else if (held)
            held->Assign(font);
    }
    // Marked modified once, after all components.
    Modified();
}

TPropertyAttributes TFontNameProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList, paRevertable});
}

void TFontNameProperty::GetValues(const TGetStrProc& proc) const
{
    // Offers every installed family; a typed name outside the list is left to the base editor.
    for (const QString& family : QFontDatabase::families())
        proc(family);
}

TPropertyAttributes TFontCharsetProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList});
}

QString TFontCharsetProperty::GetValue() const
{
    const QString name = IntToIdent(QStringLiteral("TFontCharset"), GetOrdValue());
    // A charset with no identifier is shown as its number.
    return name.isEmpty() ? QString::number(GetOrdValue()) : name;
}

void TFontCharsetProperty::GetValues(const TGetStrProc& proc) const
{
    identNames(QStringLiteral("TFontCharset"), proc);
}

void TFontCharsetProperty::SetValue(const QString& value)
{
    // Identifier first, in the table's terms; anything else is parsed as an integer.
    if (const auto ident = IdentToInt(QStringLiteral("TFontCharset"), value))
        SetOrdValue(*ident);
    else
        TIntegerProperty::SetValue(value);
}

// ---- dates and times ---------------------------------------------------------------------------

TPropertyAttributes TDateProperty::GetAttributes() const
{
    return Attrs({paMultiSelect, paRevertable});
}

QString TDateProperty::GetValue() const
{
    const double value = GetFloatValue();
    // Zero is shown as empty, and SetValue stores empty text as 0, so an unset date round-trips.
    return value == 0 ? QString() : DateToStr(value);
}

void TDateProperty::SetValue(const QString& value)
{
    SetFloatValue(value.isEmpty() ? 0.0 : StrToDate(value));
}

TPropertyAttributes TDateTimeProperty::GetAttributes() const
{
    return Attrs({paMultiSelect, paRevertable});
}

QString TDateTimeProperty::GetValue() const
{
    const double value = GetFloatValue();
    // Same empty-for-zero rule as the date editor, with date and time text.
    return value == 0 ? QString() : DateTimeToStr(value);
}

void TDateTimeProperty::SetValue(const QString& value)
{
    SetFloatValue(value.isEmpty() ? 0.0 : StrToDateTime(value));
}

TPropertyAttributes TTimeProperty::GetAttributes() const
{
    return Attrs({paMultiSelect, paRevertable});
}

QString TTimeProperty::GetValue() const
{
    const double value = GetFloatValue();
    // Zero is shown as empty; other values use the long time format of the current format
    // settings.
    return value == 0 ? QString() : FormatDateTime(FormatSettings().LongTimeFormat, value);
}

void TTimeProperty::SetValue(const QString& value)
{
    SetFloatValue(value.isEmpty() ? 0.0 : StrToTime(value));
}

// ---- TShortCutProperty ---------------------------------------------------------------------------

TPropertyAttributes TShortCutProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paRevertable});
}

QString TShortCutProperty::GetValue() const
{
    const TShortCut value = TShortCut(GetOrdValue());
    // Zero is no shortcut and shows as "(None)".
    return value == 0 ? kNoShortCut : ShortCutToText(value);
}

void TShortCutProperty::GetValues(const TGetStrProc& proc) const
{
    proc(kNoShortCut);
    // "(None)" comes first, then the text of each standard shortcut.
    for (TShortCut shortCut : StandardShortCuts())
        proc(ShortCutToText(shortCut));
}

void TShortCutProperty::SetValue(const QString& value)
{
    if (value.isEmpty() || value.compare(kNoShortCut, Qt::CaseInsensitive) == 0) {
        SetOrdValue(0);
        return;
    }
    const TShortCut shortCut = TextToShortCut(value);
    // Empty text and "(None)" are handled above, so 0 here means the text did not parse and is
    // rejected.
    if (shortCut == 0)
        RaiseInvalidPropertyValue();
    SetOrdValue(shortCut);
}

// ---- TComponentNameProperty ---------------------------------------------------------------------------

void TComponentNameProperty::SetValue(const QString& value)
{
    // An empty name is rejected with "Define name." before the string editor sees it.
    if (value.isEmpty())
        throw EPropertyError(QStringLiteral("Define name."));
    TStringProperty::SetValue(value);
}

// ---- TCursorProperty ---------------------------------------------------------------------------------

TPropertyAttributes TCursorProperty::GetAttributes() const
{
    return Attrs({paValueList, paMultiSelect, paSortList, paRevertable});
}

QString TCursorProperty::GetValue() const
{
    const QString name = IntToIdent(QStringLiteral("TCursor"), GetOrdValue());
    return name.isEmpty() ? QString::number(GetOrdValue()) : name;
}

void TCursorProperty::GetValues(const TGetStrProc& proc) const
{
    identNames(QStringLiteral("TCursor"), proc);
}

void TCursorProperty::SetValue(const QString& value)
{
    if (const auto ident = IdentToInt(QStringLiteral("TCursor"), value))
        SetOrdValue(*ident);
    else
        TIntegerProperty::SetValue(value);
}

void TCursorProperty::ListMeasureWidth(const QString&, const QFontMetrics&, int& width) const
{
    // Adds room for a cursor image plus a 4-pixel gap.
    width += kSystemCursorWidth + 4;
}

void TCursorProperty::ListMeasureHeight(const QString&, const QFontMetrics& metrics, int& height) const
{
    // Each row is as tall as text or a cursor image with 4 pixels of margin, whichever is taller.
    height = std::max(metrics.boundingRect(QStringLiteral("Wg")).height(), kSystemCursorHeight + 4);
}

void TCursorProperty::ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const
{
    const auto cursor = IdentToInt(QStringLiteral("TCursor"), value);
    // Only identifiers get an image, drawn 2 pixels in; other text is still placed after the
    // cursor's width.
    if (cursor)
        painter.drawImage(QPoint(rect.left() + 2, rect.top() + 2), CursorImage(int(*cursor)));
    drawTextAfter(*this, value, painter, rect, rect.left() + kSystemCursorWidth + 4, selected);
}

// ---- TBrushStyleProperty, TPenStyleProperty ----------------------------------------------------------

namespace {

Qt::BrushStyle qtBrushStyle(int style)
{
    // bsClear and any unknown value draw no pattern.
    switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

Qt::PenStyle qtPenStyle(int style)
{
    // psSolid and any unknown value draw a solid line; psClear draws none.
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// A square as high as the item, outlined in the text colour and filled
// with the style in the window-text colour (a window-colour square for
// bsClear). Returns its right edge.
int drawBrushSample(const QString& value, QPainter& painter, const QRect& rect)
{
    const int side = rect.height();
    // The square is height - 1 pixels on a side; a height of 16 gives 15.
    const QRect square(rect.left(), rect.top(), side - 1, side - 1);
    const auto style = BrushStyleInfo().ValueOf(value);
    painter.save();
    const QColor text = painter.pen().color();
    painter.fillRect(square, ColorToQColor(clWindow));
    // The pattern is laid over the window-colour fill, so its lines show on the window background;
    // bsClear and unknown text leave the plain fill.
    if (style && *style != bsClear)
        painter.fillRect(square, QBrush(ColorToQColor(clWindowText), qtBrushStyle(*style)));
    // The outline uses the pen colour the painter had on entry, the list's text colour.
    painter.setPen(text);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.restore();
    return rect.left() + side;
}

// A rectangle twice as wide as the item is high with a two-pixel line of
// the style across its middle. Returns its right edge.
int drawPenSample(const QString& value, QPainter& painter, const QRect& rect)
{
    // A height of 16 gives a 32-pixel-wide sample.
    const int width = rect.height() * 2;
    const QRect sample(rect.left(), rect.top(), width, rect.height());
    const auto style = PenStyleInfo().ValueOf(value);
    painter.save();
    painter.fillRect(sample, ColorToQColor(clWindow));
    // FlatCap keeps the dashes and dots from growing past their own length; unknown text draws a
    // solid line.
    QPen pen(ColorToQColor(clWindowText), 2, style ? qtPenStyle(*style) : Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    const int middle = sample.top() + sample.height() / 2;
    painter.drawLine(sample.left() + 1, middle, sample.right() - 1, middle);
    painter.restore();
    // The text starts 2 pixels after the sample.
    return sample.right() + 2;
}

} // namespace

void TBrushStyleProperty::ListMeasureWidth(const QString&, const QFontMetrics& metrics, int& width) const
{
    // Adds one text height for the sample square.
    width += metrics.boundingRect(QStringLiteral("A")).height();
}

void TBrushStyleProperty::ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const
{
    drawTextAfter(*this, value, painter, rect, drawBrushSample(value, painter, rect), selected);
}

void TBrushStyleProperty::PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const
{
    const QString value = GetVisualValue();
    // With no value to show the base drawing is used instead of a sample.
    if (value.isEmpty())
        TPropertyEditor::PropDrawValue(painter, rect, selected);
    else
        ListDrawValue(value, painter, rect, selected);
}

void TPenStyleProperty::ListMeasureWidth(const QString&, const QFontMetrics& metrics, int& width) const
{
    // Adds two text heights for the sample, which is twice as wide as it is high.
    width += 2 * metrics.boundingRect(QStringLiteral("X")).height();
}

void TPenStyleProperty::ListDrawValue(const QString& value, QPainter& painter, const QRect& rect, bool selected) const
{
    drawTextAfter(*this, value, painter, rect, drawPenSample(value, painter, rect), selected);
}

void TPenStyleProperty::PropDrawValue(QPainter& painter, const QRect& rect, bool selected) const
{
    const QString value = GetVisualValue();
    // With no value to show the base drawing is used instead of a sample.
    if (value.isEmpty())
        TPropertyEditor::PropDrawValue(painter, rect, selected);
    else
        ListDrawValue(value, painter, rect, selected);
}
