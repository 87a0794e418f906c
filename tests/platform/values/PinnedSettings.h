#pragma once
// Format settings pinned for the value layer's tests: a US-like and a
// Slovenian-like locale.

#include "platform/values/FormatSettings.h"

inline TFormatSettings UsSettings()
{
    return TFormatSettings::Default();   // '.' decimal, ',' thousands, M/d/yyyy
}

inline TFormatSettings SloveneSettings()
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u':';
    fs.ListSeparator = u';';
    fs.ShortDateFormat = QStringLiteral("d.M.yyyy");
    fs.LongDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    fs.ShortTimeFormat = QStringLiteral("H:mm");
    fs.LongTimeFormat = QStringLiteral("H:mm:ss");
    fs.CurrencyString = QStringLiteral("€");
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    fs.ShortMonthNames = QStringList{"jan.", "feb.", "mar.", "apr.", "maj", "jun.",
                                     "jul.", "avg.", "sep.", "okt.", "nov.", "dec."};
    fs.LongMonthNames = QStringList{"januar", "februar", "marec", "april", "maj", "junij",
                                    "julij", "avgust", "september", "oktober", "november", "december"};
    fs.ShortDayNames = QStringList{"ned.", "pon.", "tor.", "sre.", "čet.", "pet.", "sob."};
    fs.LongDayNames = QStringList{"nedelja", "ponedeljek", "torek", "sreda", "četrtek", "petek", "sobota"};
    return fs;
}
