// Date and time to text (FormatDateTime patterns) and back (StrToDate,
// StrToTime, StrToDateTime) with the locale's formats and separators.

#include "platform/core/Exceptions.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/TextUtils.h"

#include <cmath>

namespace {

struct DateParts
{
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dayOfWeek = 0;
};

QString padded(int value, int digits)
{
    QString s = QString::number(value);
    if (s.size() < digits)
        s = QString(digits - s.size(), u'0') + s;
    return s;
}

bool startsWithNoCase(const QString& s, int at, QLatin1String what)
{
    return QStringView(s).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Whether an "h" at `from` shows the 12-hour clock: the pattern goes on to
// an am/pm marker before the next "h".
bool twelveHourClockAhead(const QString& format, int from)
{
    bool inQuotes = false;
    for (int i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'' || c == u'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == u'a' || c == u'A')) {
            return startsWithNoCase(format, i, QLatin1String("am/pm"))
                || startsWithNoCase(format, i, QLatin1String("a/p"))
                || startsWithNoCase(format, i, QLatin1String("ampm"));
        } else if (!inQuotes && (c == u'h' || c == u'H')) {
            return false;
        }
    }
    return false;
}

void appendFormatted(QString& out, const QString& format, const DateParts& p, const TFormatSettings& fs,
                     int depth)
{
    const int n = int(format.size());
    QChar lastToken = u' ';
    int i = 0;
    while (i < n) {
        const QChar starter = format[i];
        QChar token = UpCase(starter);
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        int count = 1;
        while (i + count < n && format[i + count] == starter)
            ++count;
        switch (token.unicode()) {
        case u'Y':
            out += count <= 2 ? padded(p.year % 100, 2) : padded(p.year, 4);
            i += count;
            break;
        case u'M':
            if (count == 1)
                out += QString::number(p.month);
            else if (count == 2)
                out += padded(p.month, 2);
            else if (p.month >= 1)
                out += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames).value(p.month - 1);
            i += count;
            break;
        case u'D':
            if (count == 1)
                out += QString::number(p.day);
            else if (count == 2)
                out += padded(p.day, 2);
            else if (count == 3 || count == 4) {
                if (p.dayOfWeek >= 1)
                    out += (count == 3 ? fs.ShortDayNames : fs.LongDayNames).value(p.dayOfWeek - 1);
            } else if (depth < 2)
                appendFormatted(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, fs, depth + 1);
            i += count;
            break;
        case u'H': {
            int h = p.hour;
            if (twelveHourClockAhead(format, i + count)) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            out += count >= 2 ? padded(h, 2) : QString::number(h);
            i += count;
            break;
        }
        case u'N':
            out += count >= 2 ? padded(p.min, 2) : QString::number(p.min);
            i += count;
            break;
        case u'S':
            out += count >= 2 ? padded(p.sec, 2) : QString::number(p.sec);
            i += count;
            break;
        case u'Z':
            out += padded(p.msec, std::min(count, 3));
            i += count;
            break;
        case u'T':
            if (depth < 2)
                appendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, depth + 1);
            i += count;
            break;
        case u'C':
            if (depth < 2) {
                appendFormatted(out, fs.ShortDateFormat, p, fs, depth + 1);
                // Milliseconds alone do not make a time part worth showing.
                if (p.hour != 0 || p.min != 0 || p.sec != 0) {
                    out += u' ';
                    appendFormatted(out, fs.LongTimeFormat, p, fs, depth + 1);
                }
            }
            i += count;
            break;
        case u'A':
            // am/pm and a/p copy the letters in the case written; ampm uses
            // the locale texts. A lone "a" is a plain letter.
            if (startsWithNoCase(format, i, QLatin1String("am/pm"))) {
                out += format.mid(p.hour >= 12 ? i + 3 : i, 2);
                i += 5;
            } else if (startsWithNoCase(format, i, QLatin1String("a/p"))) {
                out += format[p.hour >= 12 ? i + 2 : i];
                i += 3;
            } else if (startsWithNoCase(format, i, QLatin1String("ampm"))) {
                out += p.hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += starter;
                ++i;
            }
            break;
        case u'/':
            out += fs.DateSeparator;
            ++i;
            break;
        case u':':
            out += fs.TimeSeparator;
            ++i;
            break;
        case u'\'':
        case u'"': {
            const int close = int(format.indexOf(starter, i + 1));
            const int end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            break;
        }
        default:
            out += starter;
            ++i;
            break;
        }
    }
}

// ---- reading -----------------------------------------------------------------------------

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (UpCase(c).unicode()) {
        case u'Y': return DateOrder::YMD;
        case u'M': return DateOrder::MDY;
        case u'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

class Scanner
{
public:
    explicit Scanner(const QString& s) : FText(s) {}

    void skipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == u' ')
            ++FPos;
    }
    bool atEnd()
    {
        skipBlanks();
        return FPos >= FText.size();
    }
    // Up to four digits, like the platform's date scanner.
    bool number(int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' && value < 1000) {
            value = value * 10 + (FText[FPos].unicode() - u'0');
            ++digits;
            ++FPos;
        }
        return digits > 0;
    }
    bool character(QChar c)
    {
        skipBlanks();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }
    bool word(const QString& w)
    {
        skipBlanks();
        if (w.isEmpty() || !QStringView(FText).mid(FPos).startsWith(w, Qt::CaseInsensitive))
            return false;
        FPos += w.size();
        return true;
    }
    // Digits after a decimal separator read as a fraction of a second.
    bool milliseconds(int& msec)
    {
        int digits = 0;
        msec = 0;
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            if (digits < 3)
                msec = msec * 10 + (FText[FPos].unicode() - u'0');
            ++digits;
            ++FPos;
        }
        for (int k = digits; k < 3; ++k)
            msec *= 10;
        return digits > 0;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

bool scanDate(Scanner& sc, TDateTime& date, const TFormatSettings& fs)
{
    int n1, n2, n3, l1, l2, l3;
    if (!sc.number(n1, l1) || !sc.character(fs.DateSeparator) || !sc.number(n2, l2))
        return false;
    int y, m, d, yearDigits;
    const DateOrder order = dateOrder(fs.ShortDateFormat);
    // A second separator not followed by a number ends a day and month
    // ("5.3."): the year is missing.
    if (sc.character(fs.DateSeparator) && sc.number(n3, l3)) {
        switch (order) {
        case DateOrder::MDY: y = n3; yearDigits = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearDigits = l3; m = n2; d = n1; break;
        default: y = n1; yearDigits = l1; m = n2; d = n3; break;
        }
        if (yearDigits <= 2) {
            // The century window: two-digit years land in the 100 years that
            // start TwoDigitYearCenturyWindow years ago.
            const int currentYear = YearOf(Date());
            const int window = fs.TwoDigitYearCenturyWindow;
            const int start = currentYear - std::max(window, 0);
            y += (start / 100) * 100;
            if (window > 0 && y < start)
                y += 100;
        }
        sc.character(fs.DateSeparator);   // a trailing separator ("1.2.2024.")
    } else {
        y = YearOf(Date());
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    return TryEncodeDate(y, m, d, date);
}

bool scanAmPm(Scanner& sc, const TFormatSettings& fs, int& ampm)
{
    if (sc.word(fs.TimeAMString) || sc.word(QStringLiteral("AM"))) {
        ampm = 0;
        return true;
    }
    if (sc.word(fs.TimePMString) || sc.word(QStringLiteral("PM"))) {
        ampm = 1;
        return true;
    }
    return false;
}

bool scanTime(Scanner& sc, TDateTime& time, const TFormatSettings& fs)
{
    int ampm = -1;
    scanAmPm(sc, fs, ampm);
    int hour, min = 0, sec = 0, msec = 0, digits;
    if (!sc.number(hour, digits))
        return false;
    bool hasMinutes = false;
    if (sc.character(fs.TimeSeparator)) {
        if (!sc.number(min, digits))
            return false;
        hasMinutes = true;
        if (sc.character(fs.TimeSeparator)) {
            if (!sc.number(sec, digits))
                return false;
            // Only the locale's decimal separator opens the milliseconds.
            if (sc.character(fs.DecimalSeparator)) {
                if (!sc.milliseconds(msec))
                    return false;
            }
        }
    }
    if (ampm < 0)
        scanAmPm(sc, fs, ampm);
    if (!hasMinutes && ampm < 0)
        return false;   // a lone number is not a time
    if (ampm >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        if (ampm == 1 && hour < 12)
            hour += 12;
        else if (ampm == 0 && hour == 12)
            hour = 0;
    }
    return TryEncodeTime(hour, min, sec, msec, time);
}

DateParts partsOf(TDateTime value)
{
    DateParts p;
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.min, p.sec, p.msec);
    p.dayOfWeek = DayOfWeek(value);
    return p;
}

} // namespace

// ---- formatting --------------------------------------------------------------------------

QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs)
{
    QString out;
    appendFormatted(out, format.isEmpty() ? QStringLiteral("c") : format, partsOf(value), fs, 0);
    return out;
}

QString DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings());
}

QString TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings());
}

QString DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

// ---- reading -----------------------------------------------------------------------------

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s);
    TDateTime d = 0;
    if (!scanDate(sc, d, fs) || !sc.atEnd())
        return false;
    value = d;
    return true;
}

bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s);
    TDateTime t = 0;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    value = t;
    return true;
}

bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s);
    TDateTime d = 0, t = 0;
    if (scanDate(sc, d, fs)) {
        if (sc.atEnd() || (scanTime(sc, t, fs) && sc.atEnd())) {
            value = ComposeDateTime(d, t);
            return true;
        }
    }
    return TryStrToTime(s, value, fs);
}

bool TryStrToDate(const QString& s, TDateTime& value)
{
    return TryStrToDate(s, value, FormatSettings());
}

bool TryStrToTime(const QString& s, TDateTime& value)
{
    return TryStrToTime(s, value, FormatSettings());
}

bool TryStrToDateTime(const QString& s, TDateTime& value)
{
    return TryStrToDateTime(s, value, FormatSettings());
}

TDateTime StrToDate(const QString& s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDate(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return v;
}

TDateTime StrToTime(const QString& s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToTime(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return v;
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return v;
}

TDateTime StrToDate(const QString& s)
{
    return StrToDate(s, FormatSettings());
}

TDateTime StrToTime(const QString& s)
{
    return StrToTime(s, FormatSettings());
}

TDateTime StrToDateTime(const QString& s)
{
    return StrToDateTime(s, FormatSettings());
}

TDateTime StrToDateDef(const QString& s, TDateTime def)
{
    TDateTime v = 0;
    return TryStrToDate(s, v) ? v : def;
}

TDateTime StrToTimeDef(const QString& s, TDateTime def)
{
    TDateTime v = 0;
    return TryStrToTime(s, v) ? v : def;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def)
{
    TDateTime v = 0;
    return TryStrToDateTime(s, v) ? v : def;
}
