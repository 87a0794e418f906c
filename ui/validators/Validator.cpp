/*
 * Holds what every validator shares, and the integer, file and folder validators. KeyDown stores
 * the modifiers that RejectKey consults and normalises on Enter. KeyPress runs FilterKey, which
 * sets KeyClass and applies the edit's option filters before any subclass rule. Check gives 1 for
 * a required empty edit and otherwise the CheckRange result, which subclasses extend with their
 * type errors. CreateValidator picks the class for an input type, and DefaultDisplayMask gives the
 * mask its constructor starts with.
 */
#include "ui/validators/Validators.h"

#include "platform/values/FormatSettings.h"

#include <QFileInfo>

const EnumInfo& InputTypeInfo()
{
    // Names in declaration order, so the index of a name is the enum value, and for options the
    // bit number.
    static const EnumInfo info(QStringLiteral("TInputType"),
                               {"itString", "itInteger", "itFloat", "itCurrency", "itDate", "itTime", "itMonth",
                                "itFile", "itFolder"});
    return info;
}

const EnumInfo& EditOptionInfo()
{
    static const EnumInfo info(QStringLiteral("TEditOption"),
                               {"eoRequired", "eoAlphaNumOnly", "eoAlphaOnly", "eoNumbersOnly", "eoNoSpaces",
                                "eoFillZero", "eoFillSpace", "eoUpperCase", "eoLowerCase", "eoPassword",
                                "eoLookupInEdit", "eoNoGridDropDown"});
    return info;
}

QString AllowedEntryValue(const QString& entry)
{
    // Only the first ';' splits: "1;One" gives value "1" and caption "One", and "a;b;c" gives "a"
    // and "b;c".
    const qsizetype semicolon = entry.indexOf(u';');
    return semicolon < 0 ? entry : entry.left(semicolon);
}

QString AllowedEntryCaption(const QString& entry)
{
    const qsizetype semicolon = entry.indexOf(u';');
    return semicolon < 0 ? entry : entry.mid(semicolon + 1);
}

bool AllowedEntryHasValue(const QString& entry)
{
    return entry.contains(u';');
}

int CountChar(QChar c, const QString& text)
{
    return int(text.count(c));
}

bool EndsWithTwoDigits(const QString& text)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // "12" and "a12" qualify; "1" and "1a" do not.
    return text.length() >= 2 && isDigit(text.at(text.length() - 1)) && isDigit(text.at(text.length() - 2));
}

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The letters of the local alphabet beyond ASCII that the key filters allow.
bool IsLocalLetter(QChar c)
{
    switch (c.unicode()) {
    case 0x0160:   // Š
    case 0x017D:   // Ž
    case 0x0161:   // š
    case 0x017E:   // ž
    case 0x010C:   // Č
    case 0x010D:   // č
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- TValidator -------------------------------------------------------------------------

TValidator::TValidator(IValidatorHost& host) : FHost(host) {}

TValidator::~TValidator() = default;

void TValidator::SaveState(const QString& text, int selStart, int selLength)
{
    Text = text;
    SelStart = selStart;
    SelLength = selLength;
}

void TValidator::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Normalize();
    Shift = shift;
}

void TValidator::KeyPress(QChar& key)
{
    FilterKey(key);
}

void TValidator::FilterKey(QChar& key)
{
    // The class is set before any filter, so a key cancelled below still leaves its class.
    // Characters below 32, such as backspace, skip the filters.
    KeyClass = IsAsciiDigit(key) ? 1 : key == u' ' ? 2 : 0;
    if (key.unicode() < 32)
        return;
    const TEditOptions options = FHost.Options();
    const bool letter = IsAsciiLetter(key) || IsLocalLetter(key);
    const bool digit = IsAsciiDigit(key);
    // The options are tried in turn, and the first that refuses the key cancels it. A key that
    // none refuses goes through every test, so each option set applies. eoAlphaNumOnly also lets
    // '-', '.' and '_' through.
    if ((options & eoAlphaNumOnly) && !(letter || digit || key == u'-' || key == u'.' || key == u'_'))
        key = QChar();
    else if ((options & eoAlphaOnly) && !letter)
        key = QChar();
    else if ((options & eoNumbersOnly) && !digit)
        key = QChar();
    else if ((options & eoNoSpaces) && key == u' ')
        key = QChar();
}

void TValidator::RejectKey(QChar& key, bool beep)
{
    // With Ctrl held in the last KeyDown, the key is kept and no signal sounds.
    if (Shift & Qt::ControlModifier)
        return;
    key = QChar();
    if (beep)
        FHost.Beep();
}

bool TValidator::AcceptsMinus() const
{
    return SelStart == 0 && (!Text.contains(u'-') || WholeTextSelected());
}

void TValidator::Normalize()
{
    const TEditOptions options = FHost.Options();
    const int maxLength = FHost.MaxLength();
    // Without a maximum length nothing is padded. Padding goes on the left and never shortens:
    // "42" with 5 gives "00042". With both fill options the zeros fill the text first, leaving
    // nothing for the spaces.
    if (maxLength == 0)
        return;
    if (options & eoFillZero)
        Text = Text.rightJustified(maxLength, u'0');
    if (options & eoFillSpace)
        Text = Text.rightJustified(maxLength, u' ');
}

int TValidator::Check()
{
    // Required is judged on the editor's own text, not on Text.
    if ((FHost.Options() & eoRequired) && FHost.EditorText().isEmpty())
        return 1;
    return CheckRange();
}

QString TValidator::GetDisplayText()
{
    return Text;
}

QString TValidator::GetValueText()
{
    return Text;
}

// ---- integers -----------------------------------------------------------------------------

void TIntegerValidator::KeyPress(QChar& key)
{
    TValidator::KeyPress(key);
    if (key.isNull())
        return;
    if (key == u'=' || Text.startsWith(u'='))
        return;   // a formula, evaluated with Enter
    if (key == u'\b' || IsAsciiDigit(key))
        return;
    if (key == u'-' && AcceptsMinus())
        return;
    RejectKey(key, true);
}

int TIntegerValidator::Check()
{
    int result = TValidator::Check();
    if (result == 0) {
        const QString value = FHost.EditValue();
        int number = 0;
        if (!value.isEmpty() && !TryStrToInt(value, number))
            result = 2;
    }
    return result;
}

int TIntegerValidator::CheckRange()
{
    if (FHost.EditorText().isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return 0;
    int value = 0;
    // The range is checked on Text itself, not on the value text.
    if (!TryStrToInt(Text, value))
        return 9;
    int limit = 0;
    if (!MinValue.isEmpty() && (!TryStrToInt(MinValue, limit) || value < limit))
        return 9;
    if (!MaxValue.isEmpty() && (!TryStrToInt(MaxValue, limit) || value > limit))
        return 9;
    return 0;
}

QString TIntegerValidator::GetValueText()
{
    const QStringList allowed = FHost.AllowedValues();
    // Allowed entries without a value part, judged by the first entry, stand for their index: with
    // "Red" and "Green", the text "green" gives "1" and an unlisted text gives "-1". Entries of
    // the form "value;caption" leave Text as it is.
    if (!allowed.isEmpty() && !AllowedEntryHasValue(allowed.first())) {
        for (qsizetype i = 0; i < allowed.size(); ++i)
            if (allowed.at(i).compare(Text, Qt::CaseInsensitive) == 0)
                return IntToStr(i);
        return IntToStr(-1);
    }
    return Text;
}

// ---- files and folders ---------------------------------------------------------------------

int TFileValidator::Check()
{
    int result = TValidator::Check();
    // A non-empty text that passed the base checks must be an existing file; a folder gives 11
    // too.
    if (result == 0 && !Text.isEmpty() && !QFileInfo(Text).isFile())
        result = 11;
    return result;
}

int TFolderValidator::Check()
{
    int result = TValidator::Check();
    if (result == 0 && !Text.isEmpty() && !QFileInfo(Text).isDir())
        result = 12;
    return result;
}

// ---- the family ----------------------------------------------------------------------------

std::unique_ptr<TValidator> CreateValidator(TInputType type, IValidatorHost& host)
{
    switch (type) {
    case TInputType::itString:
        return std::make_unique<TStringValidator>(host);
    case TInputType::itInteger:
        return std::make_unique<TIntegerValidator>(host);
    case TInputType::itFloat:
        return std::make_unique<TFloatValidator>(host);
    case TInputType::itCurrency:
        return std::make_unique<TCurrencyValidator>(host);
    case TInputType::itDate:
        return std::make_unique<TDateValidator>(host);
    case TInputType::itTime:
        return std::make_unique<TTimeValidator>(host);
    case TInputType::itMonth:
        return std::make_unique<TMonthValidator>(host);
    case TInputType::itFile:
        return std::make_unique<TFileValidator>(host);
    case TInputType::itFolder:
        return std::make_unique<TFolderValidator>(host);
    }
    // A value outside the listed types gets the plain TValidator.
    return std::make_unique<TValidator>(host);
}

QString DefaultDisplayMask(TInputType type)
{
    switch (type) {
    case TInputType::itFloat:
    case TInputType::itCurrency:
        return QStringLiteral("###,###,###,##0.00##");
    case TInputType::itDate:
        return QStringLiteral("dd/mm/yyyy");
    case TInputType::itMonth:
        return QStringLiteral("mm/yyyy");
    case TInputType::itTime:
        return QStringLiteral("hh:nn");
    default:
        return QString();
    }
}
