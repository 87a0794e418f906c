// Feeds arbitrary text to the value layer's readers and pattern formatters:
// they may refuse it with an exception of the platform layer, never crash.

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

#include <cstddef>
#include <cstdint>

namespace {

TFormatSettings slovene()
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.DateSeparator = u'.';
    fs.ShortDateFormat = QStringLiteral("d.M.yyyy");
    fs.LongTimeFormat = QStringLiteral("H:mm:ss");
    return fs;
}

void exercise(uint8_t selector, const QString& text, const TFormatSettings& fs)
{
    double d = 0;
    TDateTime t = 0;
    int i = 0;
    Currency c;
    switch (selector % 8) {
    case 0:
        TryStrToFloat(text, d, fs);
        TryStrToCurr(text, c, fs);
        TryStrToInt(text, i);
        break;
    case 1:
        TryStrToDate(text, t, fs);
        TryStrToTime(text, t, fs);
        TryStrToDateTime(text, t, fs);
        break;
    case 2:
        FormatFloat(text, -1234.5678, fs);
        FormatFloat(text, 0.0, fs);
        FormatCurr(text, Currency::fromScaled(-123456789), fs);
        break;
    case 3:
        FormatDateTime(text, 45351.6789, fs);
        FormatDateTime(text, -1.25, fs);
        break;
    case 4:
        Format(text, {1, -2.5, "s", Variant::fromInt(VarType::Int64, -7), Currency::fromScaled(5)}, fs);
        break;
    case 5: {
        const Variant v(text);
        VarCompare(v, Variant(1.5));
        VarAdd(v, Variant(2));
        VarAsType(v, VarType::Date);
        break;
    }
    case 6:
        StrToDateTime(text, fs);
        break;
    default:
        StrToFloat(text, fs);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const TFormatSettings us = TFormatSettings::Default();
    static const TFormatSettings si = slovene();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        exercise(data[0], text, (data[0] & 0x80) ? si : us);
    } catch (const Exception&) {
        // refused input: fine
    }
    return 0;
}
