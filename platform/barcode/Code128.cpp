/*
 * Encodes text as Code 128 symbol characters held in a single subset, then expands them into bar
 * and space widths. EncodeCode128 builds the value list in a fixed order: start, optional FNC1,
 * data, check, stop. It then replaces each value with its pattern from kPatterns, so Widths always
 * alternate bar and space, starting with a bar. Code128Pattern reads the same table, and guards
 * the index.
 */
#include "platform/barcode/Code128.h"

namespace {

// Bar/space widths of the 107 symbol characters (the stop has seven).
const char* const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kFnc1 = 102;
constexpr int kStartA = 103;
constexpr int kStop = 106;

const char* SubsetName(TCode128Subset s)
{
    return s == TCode128Subset::A ? "A" : s == TCode128Subset::B ? "B" : "C";
}

} // namespace

// Any value outside 0 to 106 gets an empty pattern instead of an out-of-range read.
const char* Code128Pattern(int value)
{
    return value >= 0 && value <= kStop ? kPatterns[value] : "";
}

TCode128Result EncodeCode128(const QString& text, TCode128Subset subset, bool fnc1)
{
    TCode128Result r;
    // Returns a copy of r with Values emptied; Widths are still empty here because they are filled
    // only after every check passes.
    auto fail = [&](const QString& why) {
        r.Values.clear();
        r.Error = why;
        return r;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("No data to encode"));
    // The start value follows the enum order, so A gives 103, B gives 104 and C gives 105.
    r.Values.push_back(kStartA + int(subset));
    if (fnc1)
        r.Values.push_back(kFnc1);
    if (subset == TCode128Subset::C) {
        if (text.size() % 2 != 0)
            return fail(QStringLiteral("Code 128 subset C needs an even number of digits"));
        for (qsizetype i = 0; i < text.size(); i += 2) {
            const QChar a = text[i], b = text[i + 1];
            // isDigit also accepts non-ASCII digits; the upper bound at '9' rejects them.
            if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
                return fail(QStringLiteral("Invalid character in data for Code 128 subset C (digits only)"));
            // The pair "47" becomes 4*10+7 = 47.
            r.Values.push_back((a.unicode() - '0') * 10 + (b.unicode() - '0'));
        }
    } else {
        for (const QChar ch : text) {
            const int c = ch.unicode();
            int v = -1;
            if (subset == TCode128Subset::A)
                v = c < 32 ? c + 64 : c < 96 ? c - 32 : -1;
            else
                v = c >= 32 && c < 128 ? c - 32 : -1;
            if (v < 0)
                return fail(QStringLiteral("Invalid character in data for Code 128 subset %1")
                                .arg(QLatin1String(SubsetName(subset))));
            r.Values.push_back(v);
        }
    }
    // Check character: start value plus each value times its position.
    int sum = r.Values.front();
    for (size_t i = 1; i < r.Values.size(); ++i)
        sum += int(i) * r.Values[i];
    r.Values.push_back(sum % 103);
    r.Values.push_back(kStop);
    // The stop's pattern has seven elements, so the symbol ends with a bar.
    for (int v : r.Values)
        for (const char* p = kPatterns[v]; *p; ++p)
            r.Widths.push_back(*p - '0');
    return r;
}
