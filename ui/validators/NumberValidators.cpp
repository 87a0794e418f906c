// Float and currency validators: thousand separators and decimals appear
// while the user types; typing the decimal separator jumps to the decimals.

#include "ui/validators/Validators.h"

#include "engine/base/StrUtils.h"
#include "platform/values/FormatSettings.h"

namespace {

// Keeps a float or currency edit showing a formatted number while the user types. KeyPress admits
// only digits, a leading minus, backspace and the decimal separator; the separator is not inserted
// when the text already has one, and instead selects the decimals. Reformat strips the text to its
// number characters, formats it with the display mask cut to the decimals typed so far, and puts
// the caret back after the same count of number characters. A text starting with '=' is a formula
// and is left alone. Check reads the host's value text; CheckRange reads the text without thousand
// separators.
bool IsNumberChar(QChar c, QChar decimalSeparator)
{
    return c == u'-' || (c >= u'0' && c <= u'9') || c == decimalSeparator;
}

// Characters that count for the caret's place while a number is retyped.
bool IsTypedNumberChar(QChar c, QChar decimalSeparator)
{
    return c == u'\b' || c == u'*' || c == u'+' || c == u'/' || c == u'=' || IsNumberChar(c, decimalSeparator);
}

} // namespace

TFloatValidator::TFloatValidator(IValidatorHost& host) : TValidator(host)
{
    DisplayMask = DefaultDisplayMask(TInputType::itFloat);
}

void TFloatValidator::KeyPress(QChar& key)
{
    TValidator::KeyPress(key);
    // A formula, starting with '=', takes every key unchecked.
    if (key.isNull() || key == u'=' || Text.startsWith(u'='))
        return;
    const QChar decimalSeparator = FormatSettings().DecimalSeparator;
    const bool digit = key >= u'0' && key <= u'9';
    if (!(key == u'\b' || key == u'-' || digit || key == decimalSeparator)) {
        RejectKey(key, true);
        return;
    }
    if (key == u'-' && !AcceptsMinus()) {
        RejectKey(key, true);
        return;
    }
    if (key != decimalSeparator)
        return;
    // In an empty or wholly selected edit the separator starts "0,00", with the locale's
    // separator. When the text has a separator, the key is cancelled silently and the decimals are
    // selected, so "0,00" gets SelStart 2 and SelLength 2; without one the key is inserted.
    if (Text.isEmpty() || WholeTextSelected())
        Text = QStringLiteral("0") + decimalSeparator + QStringLiteral("00");
    const qsizetype separator = Text.indexOf(decimalSeparator);
    if (separator >= 0) {
        SelStart = int(separator) + 1;
        SelLength = int(Text.length() - separator - 1);
        RejectKey(key, false);
    }
}

void TFloatValidator::Reformat()
{
    if (Text.startsWith(u'='))
        return;
    const QChar decimalSeparator = FormatSettings().DecimalSeparator;
    // Counts the characters before the caret, so the caret can be placed again after thousand
    // separators appear or vanish.
    int typedBeforeCaret = 0;
    for (int i = 0; i < SelStart && i < Text.length(); ++i)
        typedBeforeCaret += IsTypedNumberChar(Text.at(i), decimalSeparator);
    QString number;
    for (QChar c : Text)
        if (IsNumberChar(c, decimalSeparator))
            number += c;

    // The decimals typed so far stay: "1234,5" shows one decimal.
    QString format = DisplayMask;
    // The mask is cut after its '.' and gets one '0' per decimal typed, so for "1234,5" the format
    // ends in "0.0".
    const qsizetype separator = number.indexOf(decimalSeparator);
    if (separator >= 0) {
        const qsizetype point = DisplayMask.indexOf(u'.');
        format = point >= 0 ? DisplayMask.left(point + 1) : DisplayMask + u'.';
        format += QString(number.length() - separator - 1, u'0');
    }
    double value = 0;
    // A text that does not convert, such as a lone "-", stays as typed.
    if (!TryStrToFloat(number, value))
        return;
    QString text = FormatFloat(format, value);
    if (number.contains(u'-') && !text.contains(u'-'))
        text.prepend(u'-');
    Text = text;

    SelStart = typedBeforeCaret;
    SelLength = 0;
    int counted = 0;
    // Walks the new text counting number characters. With ',' as decimal and '.' as thousand
    // separator, "1234" with the caret at 4 becomes "1.234" and the caret lands at 5. When the
    // count is never reached, the caret stays at the count itself.
    for (int p = 0; p <= Text.length(); ++p) {
        if (counted == typedBeforeCaret) {
            SelStart = p;
            break;
        }
        if (p < Text.length())
            counted += IsNumberChar(Text.at(p), decimalSeparator);
    }
}

void TFloatValidator::Normalize()
{
    try {
        Text = GetDisplayText();
    } catch (...) {
        // A text that is no number stays as typed; Check reports it.
    }
}

int TFloatValidator::Check()
{
    int result = TValidator::Check();
    if (result == 0) {
        // The host's value text is checked, not Text.
        const QString value = FHost.EditValue();
        double number = 0;
        if (!value.isEmpty() && !TryStrToFloat(value, number))
            result = TypeError();
    }
    return result;
}

int TFloatValidator::CheckRange()
{
    if (FHost.EditorText().isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return 0;
    double value = 0;
    // GetValueText drops the thousand separators before the text is read.
    if (!TryStrToFloat(GetValueText(), value))
        return 9;
    double limit = 0;
    if (!MinValue.isEmpty() && (!TryStrToFloat(MinValue, limit) || value < limit))
        return 9;
    if (!MaxValue.isEmpty() && (!TryStrToFloat(MaxValue, limit) || value > limit))
        return 9;
    return 0;
}

QString TFloatValidator::GetDisplayText()
{
    // An unevaluated formula has no display text.
    if (Text.startsWith(u'='))
        return QString();
    // Read without the thousand separators the edit itself puts in.
    return FormatFloat(DisplayMask, StrToFloat(GetValueText()));
}

QString TFloatValidator::GetValueText()
{
    return RemoveThousandSeparators(Text);
}
