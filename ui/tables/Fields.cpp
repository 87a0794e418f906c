/*
 * Registers the class info of each field class and implements the text rules that depend on a
 * field's linked definition. Reads go through GetText: string and integer fields consult the
 * definition's input type and allowed-value lines, split by SplitAllowedValue, when display text
 * is asked, and fall back to the base field otherwise. The integer min and max setters check the
 * subclass's TypeMin and TypeMax first. Date and time fields write and read back their own fixed
 * format, using the platform's conversion when there is no own format or the text does not parse.
 */
#include "ui/tables/Fields.h"

#include "engine/base/StrUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/values/FormatSettings.h"
#include "ui/tables/TableDictionary.h"

// Defines StaticClassInfo for a field class as a function-local static, built once on first call
// from the class and its base and named by the stringized class identifier.
#define LM_VX_FIELD_CLASS(Cls, Base)                                                          \
    const ClassInfo& Cls::StaticClassInfo()                                                    \
    {                                                                                          \
        static const ClassInfo info = ClassBuilder<Cls, Base>(QStringLiteral(#Cls)).Build();   \
        return info;                                                                           \
    }

// Each base named here matches the C++ base, so the time field's chain runs through TvxDateField
// and TvxDateTimeField.
LM_VX_FIELD_CLASS(TvxNullField, TField)
LM_VX_FIELD_CLASS(TvxStringField, TStringField)
LM_VX_FIELD_CLASS(TvxIntegerField, TIntegerField)
LM_VX_FIELD_CLASS(TvxWordField, TvxIntegerField)
LM_VX_FIELD_CLASS(TvxSmallIntField, TvxIntegerField)
LM_VX_FIELD_CLASS(TvxFloatField, TFloatField)
LM_VX_FIELD_CLASS(TvxCurrencyField, TvxFloatField)
LM_VX_FIELD_CLASS(TvxDateTimeField, TDateTimeField)
LM_VX_FIELD_CLASS(TvxDateField, TvxDateTimeField)
LM_VX_FIELD_CLASS(TvxTimeField, TvxDateField)

bool FieldIsNull(const TField* field)
{
    // The dynamic_cast test comes before IsNull, so a TvxNullField is answered without asking its
    // base.
    return !field || dynamic_cast<const TvxNullField*>(field) || field->IsNull();
}

TAllowedValue SplitAllowedValue(const QString& line)
{
    const QString text = StripAmpersands(line);
    // Ampersands go first, and only the first semicolon splits: "2;A;B" gives value "2" and
    // caption "A;B", while ";X" gives an empty value and caption "X".
    const int semicolon = text.indexOf(u';');
    if (semicolon < 0)
        return {QString(), text};
    return {text.left(semicolon), text.mid(semicolon + 1)};
}

// ---- text ----------------------------------------------------------------------------

void TvxStringField::GetText(QString& text, bool displayText) const
{
    const TvxField* definition = GetFieldDef();
    // Only display text of radio-input fields is mapped; edit text and fields without a definition
    // keep the stored string.
    if (!displayText || !definition || definition->InputType() != etRadio) {
        TStringField::GetText(text, displayText);
        return;
    }
    const QString value = AsString();
    text.clear();
    for (const QString& line : definition->AllowedValues()) {
        const TAllowedValue allowed = SplitAllowedValue(line);
        // Case-insensitive, so a stored "y" matches the line "Y;Yes" and shows "Yes"; when no line
        // matches, the text stays empty.
        if (allowed.Value.compare(value, Qt::CaseInsensitive) == 0) {
            text = allowed.Caption;
            return;
        }
    }
}

// ---- integers -------------------------------------------------------------------------

void TvxIntegerField::SetMinValue(int64_t value)
{
    // The range is the subclass's: for a word field, -1 or 70000 is reported against 0 and 65535.
    if (value < TypeMin() || value > TypeMax())
        DatabaseError(DBMessages::FieldRangeError.arg(QString::number(value), DisplayName(),
                                                      QString::number(TypeMin()), QString::number(TypeMax())));
    TIntegerField::SetMinValue(value);
}

void TvxIntegerField::SetMaxValue(int64_t value)
{
    if (value < TypeMin() || value > TypeMax())
        DatabaseError(DBMessages::FieldRangeError.arg(QString::number(value), DisplayName(),
                                                      QString::number(TypeMin()), QString::number(TypeMax())));
    TIntegerField::SetMaxValue(value);
}

void TvxIntegerField::GetText(QString& text, bool displayText) const
{
    const TvxField* definition = GetFieldDef();
    // Edit input maps only when allowed values exist; radio input always maps, and with an empty
    // list every value shows its number.
    const bool allowedText = displayText && definition &&
                             ((definition->InputType() == etEdit && !definition->AllowedValues().isEmpty()) ||
                              definition->InputType() == etRadio);
    if (!allowedText) {
        TIntegerField::GetText(text, displayText);
        return;
    }
    Variant v;
    // When GetDataForText returns false, the text it left is kept as it is.
    if (!GetDataForText(v, text))
        return;
    const int64_t index = v.toInt64();
    const QStringList& lines = definition->AllowedValues();
    // A value that names no line shows its number, so the record stays readable.
    if (index < 0 || index >= lines.size()) {
        text = QString::number(index);
        return;
    }
    // The value is a line index and the line's value part is ignored: with lines "5;Five" and
    // "7;Seven", the value 1 shows "Seven".
    text = SplitAllowedValue(lines.at(int(index))).Caption;
}

TvxWordField::TvxWordField(TComponent* owner) : TvxIntegerField(owner)
{
    SetDataType(ftWord);
}

TvxSmallIntField::TvxSmallIntField(TComponent* owner) : TvxIntegerField(owner)
{
    SetDataType(ftSmallint);
}

// ---- floats ----------------------------------------------------------------------------

TvxFloatField::TvxFloatField(TComponent* owner) : TFloatField(owner)
{
    SetDisplayWidth(15);
}

TvxCurrencyField::TvxCurrencyField(TComponent* owner) : TvxFloatField(owner)
{
    SetDataType(ftCurrency);
    SetCurrency(true);
}

// ---- dates and times ---------------------------------------------------------------------

TvxDateField::TvxDateField(TComponent* owner) : TvxDateTimeField(owner)
{
    SetDataType(ftDate);
}

TvxTimeField::TvxTimeField(TComponent* owner) : TvxDateField(owner)
{
    SetDataType(ftTime);
}

void TvxDateTimeField::GetText(QString& text, bool displayText) const
{
    const QString own = OwnFormat();
    // An explicit DisplayFormat wins over the own format, but only for display text; edit text and
    // AsString keep the own format.
    if (own.isEmpty() || (displayText && !DisplayFormat().isEmpty())) {
        TDateTimeField::GetText(text, displayText);
        return;
    }
    Variant v;
    if (!GetDataForText(v, text))
        return;
    // The own format goes to FormatDateTime unchanged, so the time field's quoted colon stays a
    // colon under any locale.
    text = FormatDateTime(own, v.toDateTime());
}

QString TvxDateTimeField::GetAsString() const
{
    QString text;
    // AsString takes edit text, so it follows the own format and ignores DisplayFormat, which is
    // the form SetAsStringImpl reads back.
    GetText(text, false);
    return text;
}

void TvxDateTimeField::SetAsStringImpl(const QString& v)
{
    const QString own = OwnFormat();
    // Empty text and fields without an own format go straight to the base conversion.
    if (!v.isEmpty() && !own.isEmpty()) {
        // The field's own texts ("dd.mm.yyyy", "hh:nn") come back as they went out.
        TFormatSettings fs = FormatSettings();
        TDateTime value = 0;
        bool ok = false;
        // The separators are forced to match the own formats, while the copied settings keep the
        // rest of the locale.
        if (DataType() == ftTime) {
            fs.TimeSeparator = u':';
            ok = TryStrToTime(v, value, fs);
        } else {
            fs.DateSeparator = u'.';
            fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
            ok = TryStrToDate(v, value, fs);
        }
        // Text that does not parse in the own format falls through to the base, so
        // locale-formatted input is still read.
        if (ok) {
            SetAsDateTime(value);
            return;
        }
    }
    TDateTimeField::SetAsStringImpl(v);
}
