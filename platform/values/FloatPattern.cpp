// FormatFloat patterns: reading a pattern into sections and tokens, the
// per-thread cache of read patterns, and writing a value's digits through a
// section.

#include "platform/values/FloatPattern.h"

#include <QVarLengthArray>

#include <cstdio>
#include <cstdlib>

namespace {

// Splits a pattern into up to three sections at ';' outside quotes; the
// quotes stay in the section texts.
QStringList splitPatternSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    while (sections.size() > 3)
        sections.removeLast();
    return sections;
}

} // namespace

// ---- FloatPatternSection --------------------------------------------------------------

FloatPatternSection::FloatPatternSection(const QString& text)
{
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const int close = int(text.indexOf(c, i + 1));
            const int end = close < 0 ? n : close;
            AddLiteral(QStringView(text).mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == u'0' || c == u'#') && !FScientific) {
            FTokens.push_back({Digit, c == u'0', QString()});
            if (!FHasPoint) {
                if (c == u'0' && FFirstForcedInt < 0)
                    FFirstForcedInt = FIntPlaceholders;
                ++FIntPlaceholders;
            } else {
                ++FFracPlaceholders;
                if (c == u'0')
                    FLastForcedFrac = FFracPlaceholders;
            }
        } else if (c == u'.' && !FScientific) {
            if (!FHasPoint) {
                FHasPoint = true;
                FTokens.push_back({Point, false, QString()});
            }
        } else if (c == u',' && !FScientific) {
            FThousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && (text[i + 1] == u'+' || text[i + 1] == u'-')
                   && !FScientific) {
            FScientific = true;
            FExpPlus = text[i + 1] == u'+';
            FExpLetter = c;
            FTokens.push_back({Exponent, false, QString()});
            i += 2;
            while (i < n && text[i] == u'0') {
                FExpDigits = std::min(FExpDigits + 1, 4);
                ++i;
            }
            --i;
        } else if ((c == u'0' || c == u'#' || c == u'.' || c == u',') && FScientific) {
            // placeholders after the exponent have nothing left to show
        } else {
            AddLiteral(QStringView(&c, 1));
        }
    }
}

void FloatPatternSection::AddLiteral(QStringView text)
{
    FLiteralLength += int(text.size());
    if (!FTokens.empty() && FTokens.back().kind == Literal)
        FTokens.back().text += text;
    else
        FTokens.push_back({Literal, false, text.toString()});
}

QString FloatPatternSection::Apply(const DecimalDigits& d, bool withSign, const TFormatSettings& fs) const
{
    // The digits are read in place: `split` is where the integer digits end
    // in them (the decimal exponent in the fixed form, the integer
    // placeholders in the scientific form); places outside them are zeros.
    const DigitString& digits = d.digits;
    const int size = int(digits.size());
    const int split = FScientific ? FIntPlaceholders : d.exponent;
    const int exponent = FScientific && size > 0 ? d.exponent - FIntPlaceholders : 0;
    const int intCount = size == 0 ? 0 : std::max(split, 0);
    const int fracCount = std::max(size - split, 0);
    // Forced '0' placeholders pad the integer digits on the left and the
    // fraction digits on the right.
    const int minInt = FFirstForcedInt < 0 ? 0 : FIntPlaceholders - FFirstForcedInt;
    const int intLength = std::max(intCount, minInt);
    const int intPad = intLength - intCount;
    const int fracLength = std::max(fracCount, FLastForcedFrac);
    auto digitAt = [&](int pos) -> char16_t {
        return pos >= 0 && pos < size ? char16_t(digits[size_t(pos)]) : u'0';
    };
    auto intDigit = [&](int k) { return k < intPad ? u'0' : digitAt(k - intPad); };
    auto fracDigit = [&](int j) { return j < fracCount ? digitAt(split + j) : u'0'; };

    QVarLengthArray<char16_t, 64> out;
    out.reserve(2 + intLength + intLength / 3 + FFracPlaceholders + FLiteralLength + 8);
    if (withSign && d.negative)
        out.append(u'-');
    // Integer digits beyond the placeholders all print where the first
    // integer placeholder (or the point, or the exponent) stands.
    const int excess = intLength - FIntPlaceholders;
    bool leadingWritten = false;
    auto putIntDigit = [&](int index) {
        out.append(intDigit(index));
        const int left = intLength - index - 1;
        if (FThousands && left > 0 && left % 3 == 0)
            out.append(fs.ThousandSeparator.unicode());
    };
    auto flushLeadingDigits = [&] {
        if (leadingWritten)
            return;
        leadingWritten = true;
        for (int k = 0; k < excess; ++k)
            putIntDigit(k);
    };
    int intIndex = 0;
    int fracIndex = 0;
    bool afterPoint = false;
    for (const Token& t : FTokens) {
        switch (t.kind) {
        case Literal:
            out.append(reinterpret_cast<const char16_t*>(t.text.utf16()), t.text.size());
            break;
        case Digit:
            if (!afterPoint) {
                flushLeadingDigits();
                const int index = excess + intIndex++;
                if (index >= 0)
                    putIntDigit(index);
            } else {
                if (fracIndex < fracLength)
                    out.append(fracDigit(fracIndex));
                ++fracIndex;
            }
            break;
        case Point:
            flushLeadingDigits();
            afterPoint = true;
            if (fracLength > 0)
                out.append(fs.DecimalSeparator.unicode());
            break;
        case Exponent: {
            flushLeadingDigits();
            out.append(FExpLetter.unicode());
            if (exponent < 0)
                out.append(u'-');
            else if (FExpPlus)
                out.append(u'+');
            char buf[16];
            const int written = std::snprintf(buf, sizeof buf, "%0*d", FExpDigits, std::abs(exponent));
            for (int k = 0; k < written; ++k)
                out.append(char16_t(buf[k]));
            break;
        }
        }
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
}

// ---- FloatPattern ------------------------------------------------------------------------

FloatPattern::FloatPattern(const QString& format)
{
    const QStringList sections = splitPatternSections(format);
    for (int i = 0; i < int(sections.size()); ++i) {
        FWritten[i] = !sections[i].isEmpty();
        if (i == 0 || FWritten[i])
            FSections[i] = FloatPatternSection(sections[i]);
    }
}

const FloatPattern& FloatPattern::Cached(const QString& format)
{
    // Each thread keeps its own few patterns, so no lock is needed; once
    // full, the oldest entry makes room. Patterns hold no settings, so
    // nothing here goes stale when the settings change.
    struct Entry
    {
        QString text;
        FloatPattern pattern;
    };
    struct Cache
    {
        std::vector<Entry> entries;
        size_t last = 0;   // the entry found last: tried first
        size_t next = 0;   // the entry replaced next once full
    };
    thread_local Cache cache;

    if (cache.last < cache.entries.size() && cache.entries[cache.last].text == format)
        return cache.entries[cache.last].pattern;
    for (size_t i = 0; i < cache.entries.size(); ++i) {
        if (cache.entries[i].text == format) {
            cache.last = i;
            return cache.entries[i].pattern;
        }
    }
    Entry entry{format, FloatPattern(format)};
    if (cache.entries.size() < size_t(CacheCapacity)) {
        // Room for every entry from the start: adding one never moves the
        // others, so a pattern handed out stays put until it is replaced.
        if (cache.entries.empty())
            cache.entries.reserve(size_t(CacheCapacity));
        cache.entries.push_back(std::move(entry));
        cache.last = cache.entries.size() - 1;
    } else {
        cache.entries[cache.next] = std::move(entry);
        cache.last = cache.next;
        cache.next = (cache.next + 1) % size_t(CacheCapacity);
    }
    return cache.entries[cache.last].pattern;
}
