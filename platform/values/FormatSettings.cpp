// The process-wide format settings and their construction from a Qt locale.

#include "platform/values/FormatSettings.h"

#include <QLocale>

namespace {

TFormatSettings& globalSettings()
{
    static TFormatSettings settings = TFormatSettings::Default();
    return settings;
}

QStringList englishNames(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromLatin1(n);
    return list;
}

// Qt's date and time pattern letters to the platform's: M stays month,
// m (minutes) becomes n, H becomes h, AP/ap/A/a become AMPM (the locale's
// AM and PM texts), time zones are dropped. Quoted text stays quoted.
QString qtPatternToPlatform(const QString& qt, bool upgradeTwoDigitYear)
{
    QString out;
    const int n = int(qt.size());
    for (int i = 0; i < n;) {
        const QChar c = qt[i];
        int run = 1;
        while (i + run < n && qt[i + run] == c)
            ++run;
        if (c == u'\'') {
            if (run == 2) {   // '' is a quote character
                out += QStringLiteral("\"'\"");
                i += 2;
                continue;
            }
            int close = i + 1;
            QString literal;
            while (close < n) {
                if (qt[close] == u'\'') {
                    if (close + 1 < n && qt[close + 1] == u'\'') {
                        literal += u'\'';
                        close += 2;
                        continue;
                    }
                    break;
                }
                literal += qt[close++];
            }
            out += u'"' + literal + u'"';
            i = close + 1;
            continue;
        }
        switch (c.unicode()) {
        case u'd':
            out += QString(run, u'd');
            break;
        case u'M':
        case u'L':
            out += QString(run, u'M');
            break;
        case u'y':
            // Reports want full years: a short date's "yy" becomes "yyyy".
            out += (run > 2 || upgradeTwoDigitYear) ? QStringLiteral("yyyy") : QStringLiteral("yy");
            break;
        case u'h':
        case u'H':
            out += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
            break;
        case u'm':
            out += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
            break;
        case u's':
            out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case u'z':
            out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case u'A':
        case u'a':
            // "AP", "ap", "A" or "a"
            if (i + run < n && (qt[i + run] == u'P' || qt[i + run] == u'p'))
                ++run;
            out += QStringLiteral("AMPM");
            break;
        case u't':
            // Time zone: dropped with the blank before it.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        default:
            if (c.isLetter())
                out += u'"' + QString(run, c) + u'"';
            else
                out += QString(run, c);
            break;
        }
        i += run;
    }
    return out.trimmed();
}

// The first character between the pattern letters that is not a blank.
QChar firstSeparator(const QString& pattern, QChar fallback)
{
    bool inQuote = false;
    for (const QChar c : pattern) {
        if (c == u'"' || c == u'\'')
            inQuote = !inQuote;
        else if (!inQuote && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

TFormatSettings TFormatSettings::Default()
{
    TFormatSettings fs;
    fs.ShortMonthNames = englishNames(
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    fs.LongMonthNames = englishNames({"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"});
    fs.ShortDayNames = englishNames({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    fs.LongDayNames =
        englishNames({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    return fs;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    TFormatSettings fs = Default();
    if (locale.language() == QLocale::C)
        return fs;   // the C locale: keep the defaults (English, US order)

    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (decimal.size() == 1)
        fs.DecimalSeparator = decimal[0];
    if (group.size() == 1)
        fs.ThousandSeparator = group[0] == QChar(0x202F) ? QChar(0x00A0) : group[0];
    fs.ListSeparator = fs.DecimalSeparator == u',' ? u';' : u',';

    fs.ShortDateFormat = qtPatternToPlatform(locale.dateFormat(QLocale::ShortFormat), true);
    fs.LongDateFormat = qtPatternToPlatform(locale.dateFormat(QLocale::LongFormat), false);
    fs.ShortTimeFormat = qtPatternToPlatform(locale.timeFormat(QLocale::ShortFormat), false);
    fs.LongTimeFormat = qtPatternToPlatform(locale.timeFormat(QLocale::LongFormat), false);
    fs.DateSeparator = firstSeparator(fs.ShortDateFormat, u'/');
    fs.TimeSeparator = firstSeparator(fs.LongTimeFormat, u':');
    if (!locale.amText().isEmpty())
        fs.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.TimePMString = locale.pmText();

    fs.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    // Where the symbol goes: learn it from the locale's own text of 1 and -1.
    const QString positive = locale.toCurrencyString(1.0, QStringLiteral("\x01"), 0);
    const QString negative = locale.toCurrencyString(-1.0, QStringLiteral("\x01"), 0);
    const bool symbolFirst = positive.indexOf(u'\x01') < positive.indexOf(u'1');
    const bool spaced = positive.contains(u' ') || positive.contains(QChar(0xA0));
    fs.CurrencyFormat = symbolFirst ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    if (negative.startsWith(u'('))
        fs.NegCurrFormat = symbolFirst ? (spaced ? 14 : 0) : (spaced ? 15 : 4);
    else
        fs.NegCurrFormat = symbolFirst ? (spaced ? 9 : 1) : (spaced ? 8 : 5);

    fs.FirstDayOfWeek = int(locale.firstDayOfWeek());
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;   // Sunday first
        fs.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

const TFormatSettings& FormatSettings()
{
    return globalSettings();
}

void SetFormatSettings(const TFormatSettings& settings)
{
    globalSettings() = settings;
}

void InitFormatSettingsFromSystem()
{
    SetFormatSettings(TFormatSettings::FromLocale(QLocale::system()));
}

FormatSettingsScope::FormatSettingsScope(const TFormatSettings& settings) : FSaved(FormatSettings())
{
    SetFormatSettings(settings);
}

FormatSettingsScope::~FormatSettingsScope()
{
    SetFormatSettings(FSaved);
}
