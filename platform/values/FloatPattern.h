#pragma once
// Internal to the value layer: a FormatFloat pattern such as
// "#,##0.00;(#,##0.00);Zero" read once into its sections, and a small
// per-thread cache of the patterns read last, so that a report printing one
// pattern for every record reads it once instead of once a value.
//
// A read pattern holds nothing from the format settings: the decimal and
// thousand separators are taken when a value is formatted, so changed
// settings show at once even for a pattern read before.

#include "platform/values/DecimalDigits.h"
#include "platform/values/FormatSettings.h"

#include <QString>

#include <algorithm>
#include <vector>

// One section of a pattern.
class FloatPatternSection
{
public:
    FloatPatternSection() = default;
    explicit FloatPatternSection(const QString& text);

    bool Scientific() const { return FScientific; }
    // The digits the section shows: significant digits for the scientific
    // form, digits after the point for the fixed form.
    int SignificantDigits() const { return std::max(1, FIntPlaceholders + FFracPlaceholders); }
    int FractionDigits() const { return FFracPlaceholders; }

    // The text of the value whose rounded digits are `d` (finite); the sign
    // is written only when `withSign` is set.
    QString Apply(const DecimalDigits& d, bool withSign, const TFormatSettings& fs) const;

private:
    enum TokenKind : uint8_t { Literal, Digit, Point, Exponent };
    struct Token
    {
        TokenKind kind;
        bool zero = false;   // Digit: '0' (forced) or '#'
        QString text;        // Literal only
    };
    std::vector<Token> FTokens;
    int FIntPlaceholders = 0;
    int FFirstForcedInt = -1;   // index among integer placeholders of the first '0'
    int FFracPlaceholders = 0;
    int FLastForcedFrac = 0;    // fraction digits that always print
    int FLiteralLength = 0;
    bool FHasPoint = false;
    bool FThousands = false;
    bool FScientific = false;
    bool FExpPlus = false;
    QChar FExpLetter;           // "E" or "e" as written
    int FExpDigits = 0;

    void AddLiteral(QStringView text);
};

// A whole pattern: up to three sections, for positive, negative and zero
// values, split at ';' outside quotes.
class FloatPattern
{
public:
    FloatPattern() = default;
    explicit FloatPattern(const QString& format);

    // True when section `index` (0 positive, 1 negative, 2 zero) is written
    // and not empty.
    bool HasSection(int index) const { return index >= 0 && index < 3 && FWritten[index]; }
    // The section for `index`: its own when written, else the first.
    const FloatPatternSection& Section(int index) const
    {
        return HasSection(index) ? FSections[index] : FSections[0];
    }

    // The pattern read from `format`, from this thread's cache when it was
    // read lately. The reference holds until this thread's next call.
    static const FloatPattern& Cached(const QString& format);
    // How many patterns each thread keeps.
    static constexpr int CacheCapacity = 16;

private:
    FloatPatternSection FSections[3];
    bool FWritten[3] = {false, false, false};
};
