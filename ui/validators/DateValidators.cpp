// Date, month and time validators: the separators come by themselves after
// two digits, a separator or a space completes the part with the one
// remembered (or today's), and the next part is selected for typing over.

#include "ui/validators/Validators.h"

#include "platform/core/Exceptions.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"

#include <cmath>

namespace {

// Turns the keys typed into a date, month or time edit into whole values while the user types.
// KeyPress cancels or rewrites each key and records its class in KeyClass. Reformat runs after the
// editor has inserted the key and copied its text back; it reads that class to append a separator
// after two digits, fill the part a space stands for from today, or store a part closed by a
// separator, and then rewrites Text from the remembered parts with the next part selected. The
// month validator reuses the date steps on a text without a day, read as the 1st, and the time
// validator repeats them with hours, minutes and seconds. Normalize, Check and CheckRange read
// Text back as a date or time.
bool IsDigitChar(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSeparatorKey(QChar c)
{
    return c == u',' || c == u'.' || c == u'/';
}

// The selection of a part of the mask in a text written with it; the caret
// at the end of the text when the mask has no such part (or none is asked).
void SelectPart(const QString& mask, const QString& text, const QString& part, int& selStart, int& selLength)
{
    // The part is searched case-insensitively in the mask. With the mask "dd/mm/yyyy", the text
    // "12/05/2024" and the part "mm", at is 3 and the selection covers the 7 characters "05/2024",
    // so typing replaces the month and everything after it.
    const qsizetype at = part.isEmpty() ? -1 : mask.indexOf(part, 0, Qt::CaseInsensitive);
    if (at < 0 || at > text.length()) {
        selStart = int(text.length());
        selLength = 0;
        return;
    }
    selStart = int(at);
    selLength = int(std::min(mask.length(), text.length()) - at);
}

// The number between the first separator and the last character of a text
// ("12.05." -> 05); false when it is none.
bool MiddlePart(const QString& text, QChar separator, int& value)
{
    // Expects the text to end in a separator, as Reformat calls it only then: for "12.05." the
    // first separator is at 2 and mid(3, 2) gives "05", read as 5. Without a separator nothing is
    // read.
    const qsizetype first = text.indexOf(separator);
    if (first < 0)
        return false;
    return TryStrToInt(text.mid(first + 1, text.length() - 1 - (first + 1)), value);
}

} // namespace

// ---- dates -------------------------------------------------------------------------------

TDateValidator::TDateValidator(IValidatorHost& host) : TValidator(host)
{
    // Day, Month and Year start as today's, so a part the user never types is filled from today.
    DisplayMask = DefaultDisplayMask(TInputType::itDate);
    DecodeDate(Date(), Year, Month, Day);
}

bool TDateValidator::ReadDate(const QString& text, TDateTime& value) const
{
    return TryStrToDate(text, value);
}

TDateTime TDateValidator::FirstDayOf(TDateTime value) const
{
    return value;
}

void TDateValidator::TakeDate(TDateTime value)
{
    DecodeDate(value, Year, Month, Day);
}

// An unreadable text steps from today. The result is a whole day (DateOf drops any time) moved by
// one per step, and its parts become the remembered ones, so later typing continues from it.
void TDateValidator::StepDate(int direction)
{
    TDateTime date = 0;
    if (!ReadDate(Text, date))
        date = Date();
    date = DateOf(date) + direction;
    TakeDate(date);
    Text = FormatDateTime(DisplayMask, date);
}

bool TDateValidator::AcceptsSeparator() const
{
    // A separator is taken only after a character that is not itself a separator, and only while
    // the text has fewer than two, so "12/05/" refuses a third.
    const QChar separator = FormatSettings().DateSeparator;
    return SelStart > 0 && SelStart <= Text.length() && Text.at(SelStart - 1) != separator
        && CountChar(separator, Text) < 2;
}

void TDateValidator::TypedSeparator(QChar& key, QChar separator, int keyClass)
{
    // FilterKey in TValidator::KeyPress has already set KeyClass to 0 for this key; the class is
    // set here so Reformat knows a separator came. The key becomes the locale's separator even
    // when it is then rejected, and RejectKey keeps it when Ctrl is held.
    KeyClass = keyClass;
    key = separator;
    if (!AcceptsSeparator())
        RejectKey(key, true);
}

void TDateValidator::KeyPress(QChar& key)
{
    TValidator::KeyPress(key);
    if (key.isNull())
        return;
    // '+' and '-' never reach the text: the key is cancelled and the date moves one step (a month
    // for TMonthValidator, through the virtual StepDate).
    if (key == u'+' || key == u'-') {
        const int direction = key == u'+' ? 1 : -1;
        key = QChar();
        StepDate(direction);
        return;
    }
    // ',', '.' and '/' all stand for the locale's date separator.
    if (IsSeparatorKey(key)) {
        TypedSeparator(key, FormatSettings().DateSeparator, 3);
        return;
    }
    // Backspace, space and digits pass unchanged; FilterKey set their class (1 digit, 2 space).
    if (key == u'\b' || key == u' ' || IsDigitChar(key))
        return;
    RejectKey(key, true);
}

void TDateValidator::SetDateText(const QString& part)
{
    TDateTime date = 0;
    // TextDay gives the 1st for a month text. When the parts make no date, such as day 31 with
    // month 2, Text and the selection stay as they are.
    if (!TryEncodeDate(Year, Month, TextDay(), date))
        return;
    Text = FormatDateTime(DisplayMask, date);
    SelectPart(DisplayMask, Text, part, SelStart, SelLength);
}

void TDateValidator::Reformat()
{
    if (Text.isEmpty()) {
        KeyClass = 0;
        return;
    }
    const QChar separator = FormatSettings().DateSeparator;
    const QString beforeCaret = Text.left(SelStart);
    // A digit that makes two digits before the caret closes the part: "12" becomes "12/" with the
    // caret at 3, "12/05" becomes "12/05/" with the caret at 6, and any text after the caret is
    // dropped. The positions assume two-digit parts. The new text ends with the separator, so the
    // block below also stores the part.
    if (KeyClass == 1 && EndsWithTwoDigits(beforeCaret)) {
        const int separators = CountChar(separator, beforeCaret);
        if (separators < 2) {
            Text = beforeCaret + separator;
            SelStart = separators == 0 ? 3 : 6;
            SelLength = 0;
        }
    }
    // A space takes the part the caret is in from today: before any separator the day (and month
    // and year too when the space is the whole text), after one the month, after two the year. The
    // selection then moves to the next part, or the caret to the end.
    if (KeyClass == 2) {
        int year, month, day;
        DecodeDate(Date(), year, month, day);
        switch (CountChar(separator, beforeCaret)) {
        case 0:
            Day = day;
            if (Text == QLatin1String(" ")) {
                Month = month;
                Year = year;
            }
            SetDateText(QStringLiteral("mm"));
            break;
        case 1:
            Month = month;
            SetDateText(QStringLiteral("yyyy"));
            break;
        default:
            Year = year;
            SetDateText(QString());
            break;
        }
    }
    // A separator just typed or appended stores the part before it. For "5/" with the caret at 2
    // the head is "5", Day becomes 5, and the date is written with the remembered month and year,
    // from the month on selected. With one separator in the head, the middle part becomes the
    // month. A part that does not read as a number changes nothing.
    if (Text.endsWith(separator)) {
        QString head = Text.left(SelStart);
        head.chop(1);
        int value = 0;
        const int separators = CountChar(separator, head);
        if (separators == 0 && TryStrToInt(head, value)) {
            Day = value;
            SetDateText(QStringLiteral("mm"));
        } else if (separators == 1 && MiddlePart(Text, separator, value)) {
            Month = value;
            SetDateText(QStringLiteral("yyyy"));
        }
    }
    // Cleared so that a later Reformat without a typed key repeats none of the steps above.
    KeyClass = 0;
}

void TDateValidator::Normalize()
{
    // GetDisplayText throws for a text that is no date. Catching every exception keeps the typed
    // text, so an empty or wrong entry still reaches Check.
    try {
        Text = GetDisplayText();
    } catch (...) {
        // Not a date (or empty): left as typed; Check reports it.
    }
}

int TDateValidator::Check()
{
    // A text is read only when it passed the required and range checks. TypeError gives 5, for
    // months as well.
    int result = TValidator::Check();
    TDateTime date = 0;
    if (result == 0 && !Text.isEmpty() && !ReadDate(Text, date))
        result = TypeError();
    return result;
}

bool TDateValidator::ParseLimit(const QString& limit, TDateTime& value) const
{
    return TryStrToDate(limit, value);
}

int TDateValidator::CheckRange()
{
    // No text or no limits means no range error. A text that does not read, or a limit that does
    // not parse, also gives 9.
    if (FHost.EditorText().isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return 0;
    TDateTime date = 0;
    if (!ReadDate(Text, date))
        return 9;
    // The date is compared without its time, and a month as its 1st day. ParseLimit reads limits
    // as full dates, not through ReadDate, so a month limit names a day too.
    date = FirstDayOf(DateOf(date));
    TDateTime limit = 0;
    if (!MinValue.isEmpty() && (!ParseLimit(MinValue, limit) || limit > date))
        return 9;
    if (!MaxValue.isEmpty() && (!ParseLimit(MaxValue, limit) || date > limit))
        return 9;
    return 0;
}

QString TDateValidator::GetDisplayText()
{
    TDateTime date = 0;
    if (!ReadDate(Text, date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Text));
    return FormatDateTime(DisplayMask, date);
}

// ---- months --------------------------------------------------------------------------------

TMonthValidator::TMonthValidator(IValidatorHost& host) : TDateValidator(host)
{
    DisplayMask = DefaultDisplayMask(TInputType::itMonth);
}

bool TMonthValidator::ReadDate(const QString& text, TDateTime& value) const
{
    // A month text such as "05/2024" is read as the date "01/05/2024", with the locale's
    // separator.
    return TryStrToDate(QStringLiteral("01") + FormatSettings().DateSeparator + text, value);
}

TDateTime TMonthValidator::FirstDayOf(TDateTime value) const
{
    int year, month, day;
    DecodeDate(value, year, month, day);
    return EncodeDate(year, month, 1);
}

void TMonthValidator::StepDate(int direction)
{
    TDateTime date = 0;
    if (!ReadDate(Text, date))
        date = Date();
    // The step starts from the 1st of the month, so the remembered parts and the text come out on
    // a month boundary.
    date = IncMonth(FirstDayOf(date), direction);
    TakeDate(date);
    Text = FormatDateTime(DisplayMask, date);
}

bool TMonthValidator::AcceptsSeparator() const
{
    const QChar separator = FormatSettings().DateSeparator;
    // A month text takes only one separator, between month and year.
    return SelStart > 0 && SelStart <= Text.length() && Text.at(SelStart - 1) != separator
        && CountChar(separator, Text) == 0;
}

void TMonthValidator::Reformat()
{
    if (Text.isEmpty()) {
        KeyClass = 0;
        return;
    }
    const QChar separator = FormatSettings().DateSeparator;
    const QString beforeCaret = Text.left(SelStart);
    // Two digits and no separator yet make the month: "05" becomes "05/" with the caret at 3, and
    // the block below stores 5 as the month.
    if (KeyClass == 1 && EndsWithTwoDigits(beforeCaret) && CountChar(separator, beforeCaret) == 0) {
        Text = beforeCaret + separator;
        SelStart = 3;
        SelLength = 0;
    }
    if (KeyClass == 2) {
        int year, month, day;
        DecodeDate(Date(), year, month, day);
        // A space before the separator takes today's month (and year when the space is the whole
        // text) and selects the year; after it, today's year, with the caret at the end.
        if (CountChar(separator, beforeCaret) == 0) {
            Month = month;
            if (Text == QLatin1String(" "))
                Year = year;
            SetDateText(QStringLiteral("yyyy"));
        } else {
            Year = year;
            SetDateText(QString());
        }
    }
    if (Text.endsWith(separator)) {
        QString head = Text.left(SelStart);
        head.chop(1);
        int value = 0;
        if (CountChar(separator, head) == 0 && TryStrToInt(head, value)) {
            Month = value;
            SetDateText(QStringLiteral("yyyy"));
        }
    }
    KeyClass = 0;
}

// ---- times ---------------------------------------------------------------------------------

TTimeValidator::TTimeValidator(IValidatorHost& host) : TValidator(host)
{
    DisplayMask = DefaultDisplayMask(TInputType::itTime);
    // The parts start from the current time, so parts never typed are filled from it.
    DecodeTime(Now(), Hour, Min, Sec, MSec);
}

void TTimeValidator::KeyPress(QChar& key)
{
    TValidator::KeyPress(key);
    if (key.isNull())
        return;
    if (key == u'+' || key == u'-') {
        const int direction = key == u'+' ? 1 : -1;
        key = QChar();
        StepHour(direction);
        return;
    }
    // The rule of TDateValidator::AcceptsSeparator with the time separator and class 4: never at
    // the start, never twice in a row, at most two.
    if (IsSeparatorKey(key)) {
        const QChar separator = FormatSettings().TimeSeparator;
        KeyClass = 4;
        key = separator;
        const bool accepted = SelStart > 0 && SelStart <= Text.length() && Text.at(SelStart - 1) != separator
                              && CountChar(separator, Text) < 2;
        if (!accepted)
            RejectKey(key, true);
        return;
    }
    if (key == u'\b' || key == u' ' || IsDigitChar(key))
        return;
    RejectKey(key, true);
}

void TTimeValidator::StepHour(int direction)
{
    TDateTime time = 0;
    // An unreadable text steps from the current time.
    if (!TryStrToTime(Text, time))
        time = Time();
    // Whole milliseconds, so that 23:00 + 1 hour is exactly midnight.
    const int64_t msPerDay = 24 * 3600 * 1000;
    // The time of day as rounded whole milliseconds, so a step of 3,600,000 keeps minutes and
    // seconds exact.
    const int64_t old = std::llround(TimeOf(time) * double(msPerDay));
    const int64_t stepped = old + direction * int64_t(3600 * 1000);
    // A result is taken only strictly inside the day; otherwise the time stays. 23:30 + 1 hour
    // (88,200,000 ms, past 86,400,000) and 01:00 - 1 hour (0) both leave it unchanged.
    const int64_t taken = stepped > 0 && stepped < msPerDay ? stepped : old;
    time = double(taken) / double(msPerDay);
    DecodeTime(time, Hour, Min, Sec, MSec);
    Text = FormatDateTime(DisplayMask, time);
}

void TTimeValidator::SetTimeText(const QString& part)
{
    TDateTime time = 0;
    // Parts that make no time, such as an hour of 25, leave Text and the selection as they are.
    if (!TryEncodeTime(Hour, Min, Sec, MSec, time))
        return;
    Text = FormatDateTime(DisplayMask, time);
    SelectPart(DisplayMask, Text, part, SelStart, SelLength);
}

void TTimeValidator::Reformat()
{
    if (Text.isEmpty()) {
        KeyClass = 0;
        return;
    }
    // The steps of TDateValidator::Reformat, with hours, minutes and seconds. The default mask
    // "hh:nn" has no "ss", so selecting the seconds puts the caret at the end.
    const QChar separator = FormatSettings().TimeSeparator;
    const QString beforeCaret = Text.left(SelStart);
    if (KeyClass == 1 && EndsWithTwoDigits(beforeCaret)) {
        const int separators = CountChar(separator, beforeCaret);
        if (separators < 2) {
            Text = beforeCaret + separator;
            SelStart = separators == 0 ? 3 : 6;
            SelLength = 0;
        }
    }
    if (KeyClass == 2) {
        int hour, min, sec, msec;
        DecodeTime(Time(), hour, min, sec, msec);
        switch (CountChar(separator, beforeCaret)) {
        case 0:
            Hour = hour;
            if (Text == QLatin1String(" ")) {
                Min = min;
                Sec = sec;
            }
            SetTimeText(QStringLiteral("nn"));
            break;
        case 1:
            Min = min;
            SetTimeText(QStringLiteral("ss"));
            break;
        default:
            Sec = sec;
            SetTimeText(QString());
            break;
        }
    }
    if (Text.endsWith(separator)) {
        QString head = Text.left(SelStart);
        head.chop(1);
        int value = 0;
        const int separators = CountChar(separator, head);
        if (separators == 0 && TryStrToInt(head, value)) {
            Hour = value;
            SetTimeText(QStringLiteral("nn"));
        } else if (separators == 1 && MiddlePart(Text, separator, value)) {
            Min = value;
            SetTimeText(QStringLiteral("ss"));
        }
    }
    KeyClass = 0;
}

void TTimeValidator::Normalize()
{
    try {
        Text = GetDisplayText();
    } catch (...) {
        // Not a time (or empty): left as typed; Check reports it.
    }
}

int TTimeValidator::Check()
{
    int result = TValidator::Check();
    TDateTime time = 0;
    // A non-empty text that passed the base checks but is no time gives 6.
    if (result == 0 && !Text.isEmpty() && !TryStrToTime(Text, time))
        result = 6;
    return result;
}

int TTimeValidator::CheckRange()
{
    // Limits are read as times; an unreadable text or limit gives 9.
    if (FHost.EditorText().isEmpty() || (MinValue.isEmpty() && MaxValue.isEmpty()))
        return 0;
    TDateTime time = 0;
    if (!TryStrToTime(Text, time))
        return 9;
    TDateTime limit = 0;
    if (!MinValue.isEmpty() && (!TryStrToTime(MinValue, limit) || limit > time))
        return 9;
    if (!MaxValue.isEmpty() && (!TryStrToTime(MaxValue, limit) || time > limit))
        return 9;
    return 0;
}

QString TTimeValidator::GetDisplayText()
{
    // Normalize catches any exception raised here for a text that is no time.
    return FormatDateTime(DisplayMask, StrToTime(Text));
}
