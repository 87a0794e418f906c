/*
 * Turns a filter text of field, operator and constant terms joined by AND or OR into the buffer a
 * Btrieve extended fetch takes, derives such a text from the client's general filter, and uses the
 * terms to choose where an index scan starts and when it can stop. SetText, SetOptions and
 * SetRecordsPerCall clear the compiled state, and Buffer recompiles on demand: Parse fills FTerms,
 * then BuildBuffer writes a header, one AppendTerm entry per term on a record field, and an
 * extractor. AppendTerm makes the engine test the field's bytes as the record stores them,
 * widening the test where the constant is rounded, clamped or compared only in part. AnalyzeFilter
 * walks the general filter's postfix items with TFilterTranslator; StartValues, GetStartValues and
 * CannotFollow read only AND-joined terms.
 */
#include "data/btrieve/BtrvFilter.h"

#include "data/btrieve/BtrvTable.h"
#include "engine/textdata/FilterParser.h"
#include "platform/btrieve/BtrieveCodes.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Keeps the three low bits of an operator byte, the comparison itself.
constexpr uint8_t kOpMask = 0x07;
// kAlways never reaches the buffer: AppendTerm turns it into a one-byte test that every record
// passes.
constexpr uint8_t kAlways = 0xFF;   // marks a term every record passes

// True for the four order comparisons; false for "=" and "<>".
bool IsOrdering(int op)
{
    return op == btr::cmpGreater || op == btr::cmpLess || op == btr::cmpGreaterOrEqual || op == btr::cmpLessOrEqual;
}

// Widens a comparison whose constant the engine holds rounded: Direction
// is the sign of (engine value - constant).
uint8_t WidenForRounding(uint8_t op, int direction)
{
    if (direction == 0)
        return op;
    if (op == btr::cmpNotEqual)
        return kAlways;
    // Stored below the constant: a record equal to the stored value passes "< constant", so "<"
    // takes in equality; ">=" can shed it.
    if (direction < 0) {
        if (op == btr::cmpLess)
            return btr::cmpLessOrEqual;
        if (op == btr::cmpGreaterOrEqual)
            return btr::cmpGreater;
    } else {
        if (op == btr::cmpGreater)
            return btr::cmpGreaterOrEqual;
        if (op == btr::cmpLessOrEqual)
            return btr::cmpLess;
    }
    return op;
}

// A comparison on a value the engine sees only in part (a prefix or a cut
// string): ordering comparisons include the equal part, "<>" cannot be said.
uint8_t WidenForPrefix(uint8_t op)
{
    // Only a prefix is compared, so a record whose prefix equals the constant may still pass "<"
    // or ">" on the whole value; "<>" on a prefix would drop records that differ only later, so
    // the term becomes always true.
    switch (op) {
    case btr::cmpLess: return btr::cmpLessOrEqual;
    case btr::cmpGreater: return btr::cmpGreaterOrEqual;
    case btr::cmpNotEqual: return kAlways;
    default: return op;
    }
}

// Inclusive bounds of an integer engine type.
struct TIntRange
{
    int64_t Min;
    int64_t Max;
};

// Returns false for types that are not integers, so their constants are not clamped.
bool IntegerRange(TBTRVDataType type, TIntRange& range)
{
    switch (type) {
    case btTinyInt: range = {-128, 127}; return true;
    case btSmallInt: case btAutoIncSmall: range = {-32768, 32767}; return true;
    case btInteger: case btAutoInc: range = {INT32_MIN, INT32_MAX}; return true;
    case btWord: range = {0, 65535}; return true;
    // UINT32_MAX still fits the 64-bit Max.
    case btCardinal: range = {0, UINT32_MAX}; return true;
    case btByte: range = {0, 255}; return true;
    case btInt64: range = {INT64_MIN, INT64_MAX}; return true;
    default: return false;
    }
}

// The sign of (a - b) in the comparison the client filter makes for a field type.
int CompareInClientDomain(TFieldType type, const Variant& a, const Variant& b)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        const int64_t x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ftCurrency: {
        const int64_t x = a.toCurrency().scaled, y = b.toCurrency().scaled;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const double x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
}

// A number as the filter lexer reads it back exactly: fixed notation, the
// locale's decimal separator.
QString NumberText(double v)
{
    // std::to_chars with no precision writes the shortest text that reads back to the same double;
    // the fixed form of any finite double fits these 400 bytes.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    // An empty result makes Comparison treat the term as one it cannot say.
    if (result.ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // The parser reads numbers with StrToFloat in the locale, so the '.' from to_chars must become
    // the locale's separator.
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

} // namespace

// ==== the text and its terms ============================================================================

TExtendedFilter::TExtendedFilter(TBTRVTable* table) : FTable(table) {}

// Clearing both terms and buffer makes the next Buffer call compile the new text.
void TExtendedFilter::SetText(const QString& text)
{
    FText = text;
    FTerms.clear();
    FBuffer.clear();
}

// Returns early when nothing changes, so the compiled buffer is kept; otherwise both are cleared
// because string terms are encoded with these options.
void TExtendedFilter::SetOptions(bool caseInsensitive, bool noPartialCompare)
{
    if (caseInsensitive == FCaseInsensitive && noPartialCompare == FNoPartialCompare)
        return;
    FCaseInsensitive = caseInsensitive;
    FNoPartialCompare = noPartialCompare;
    FBuffer.clear();
    FTerms.clear();
}

// Clamped to 1..65535 because the count is written as a 16-bit word in the extractor.
void TExtendedFilter::SetRecordsPerCall(int n)
{
    n = std::clamp(n, 1, 0xFFFF);
    if (n != FRecordsPerCall) {
        FRecordsPerCall = n;
        FBuffer.clear();
    }
}

// Connector 2 marks OR, 1 marks AND and 0 the term that ends the list.
bool TExtendedFilter::HasOr() const
{
    for (const TBTRVExpression& t : FTerms)
        if (t.Connector == 2)
            return true;
    return false;
}

// A blank text leaves terms and buffer empty. A parse or build error clears whatever was made
// before rethrowing, so no half-built list survives.
void TExtendedFilter::Compile()
{
    FTerms.clear();
    FBuffer.clear();
    if (FText.trimmed().isEmpty())
        return;
    try {
        Parse();
        BuildBuffer();
    } catch (...) {
        FTerms.clear();
        FBuffer.clear();
        throw;
    }
}

// Recompiles whenever either part is empty; with a blank text this means every call compiles again
// and returns an empty buffer.
const QByteArray& TExtendedFilter::Buffer()
{
    if (FTerms.empty() || FBuffer.isEmpty())
        Compile();
    return FBuffer;
}

int TExtendedFilter::BufferLength()
{
    return int(Buffer().size());
}

// Reads a flat list: field, operator, constant, then either the end or a word joining the next
// term. No parentheses are accepted, and the connector is stored on the term before the word.
void TExtendedFilter::Parse()
{
    const QString name = FTable->Name();
    TvxFilterParser p(FText);
    for (;;) {
        if (p.NextToken() != ftkField)
            throw Exception(name + QStringLiteral(": Unexpected token '") + p.MessageToken() + QStringLiteral("'"));
        TBTRVExpression term;
        term.FieldName = p.TokenText();
        // FindField on the table also finds fields that are not in the record; BuildBuffer leaves
        // those terms out.
        if (!FTable->FindField(term.FieldName))
            throw Exception(name + QStringLiteral(": Field '") + term.FieldName + QStringLiteral("' not found."));
        const int op = p.NextToken() == ftkOperator ? p.OperatorCode() : 0;
        // Operator codes outside cmpEqual..cmpLessOrEqual raise.
        if (op < btr::cmpEqual || op > btr::cmpLessOrEqual)
            throw Exception(name + QStringLiteral(": Compare operator expected but '") + p.MessageToken()
                            + QStringLiteral("' found."));
        term.Operator = uint8_t(op);
        switch (p.NextToken()) {
        case ftkString: term.Value = Variant(p.TokenText()); break;
        // StrToFloat reads the locale's decimal separator, matching NumberText.
        case ftkNumber: term.Value = Variant(StrToFloat(p.TokenText())); break;
        case ftkDate: term.Value = Variant::fromDate(StrToDateTime(p.TokenText())); break;
        // Only the exact text "TRUE" gives true; any other bool token gives false.
        case ftkBool: term.Value = Variant(p.TokenText() == QLatin1String("TRUE")); break;
        default:
            throw Exception(name + QStringLiteral(": String, number, date, time or bool expected but '")
                            + p.MessageToken() + QStringLiteral("' found."));
        }
        FTerms.push_back(term);
        const int next = p.NextToken();
        if (next == ftkEnd)
            return;
        // AND and OR join terms; NOT has no place in this flat list.
        const QString word = p.TokenText().toUpper();
        if (next != ftkWord || word == QLatin1String("NOT"))
            throw Exception(name + QStringLiteral(": Unexpected token '") + p.MessageToken() + QStringLiteral("'"));
        // Any word other than OR or NOT joins with AND.
        FTerms.back().Connector = word == QLatin1String("OR") ? 2 : 1;
    }
}

// ==== the engine buffer =================================================================================

void TExtendedFilter::BuildBuffer()
{
    // Header: bytes 0-1 the total length, 2-3 the letters "EG", 6-7 the term count; bytes 4-5 stay
    // zero.
    QByteArray out(8, '\0');
    out[2] = 'E';
    out[3] = 'G';
    int count = 0;
    // Start of the last written term's head; its connector byte lies six bytes further.
    int lastTermAt = -1;
    for (const TBTRVExpression& term : FTerms) {
        // Terms on fields that are not in the record (calculated fields) are left out.
        const TBTRVField* field = FTable->BTRVFields()->FindField(term.FieldName);
        if (!field)
            continue;
        lastTermAt = int(out.size());
        AppendTerm(term, *field, out, count);
    }
    // The term that ends the list has no connector, whichever terms were left out.
    if (lastTermAt >= 0)
        out[lastTermAt + 6] = 0;
    // Counts written terms only, not FTerms.
    btr::WriteU16(out.data() + 6, uint16_t(count));
    // Extractor: records per call, one field, the record's data length, offset 0, so whole records
    // come back.
    QByteArray extractor(8, '\0');
    btr::WriteU16(extractor.data(), uint16_t(FRecordsPerCall));
    btr::WriteU16(extractor.data() + 2, 1);
    btr::WriteU16(extractor.data() + 4, uint16_t(FTable->DataLength()));
    btr::WriteU16(extractor.data() + 6, 0);
    out += extractor;
    // The length word covers header, terms and extractor, clamped to 16 bits.
    btr::WriteU16(out.data(), uint16_t(std::min<qsizetype>(out.size(), 0xFFFF)));
    FBuffer = out;
}

// Writes a 7-byte head (type code, length, offset, operator, connector) and exactly length value
// bytes, then counts the term. The connector is copied from the term unchanged, even when the term
// is rewritten.
void TExtendedFilter::AppendTerm(const TBTRVExpression& term, const TBTRVField& field, QByteArray& out, int& count)
{
    const TBTRVDataType type = field.DataType();
    if (type == btReal48 || type == btBit || IsBlobType(type))
        throw Exception(QStringLiteral("Cannot filter by Real48, Bit, BLOB or Memo"));
    uint8_t code = EngineTypeCode(type);
    int length = field.Size();
    int offset = field.Offset();
    uint8_t op = term.Operator;
    QByteArray value;
    bool stringFlags = false;

    // Stays at the field's offset and keeps the connector, so in an AND or OR chain it acts as a
    // term that is always true.
    auto always = [&]() {
        // One byte every record holds at least: ">=" zero.
        code = btr::dtString;
        length = 1;
        op = btr::cmpGreaterOrEqual;
        value = QByteArray(1, '\0');
        stringFlags = false;
    };

    if (IsStringType(type)) {
        stringFlags = true;
        QByteArray text = FTable->StringCodec().Encode(term.Value.toString());
        const bool partial = !FNoPartialCompare;
        bool cut = false;
        bool finished = false;
        // A length-prefixed string with no wildcards to honour is compared as a whole field image.
        // Example: size 10 and text "HELLO" give 05 'H' 'E' 'L' 'L' 'O' followed by four zero
        // bytes; the text is cut to 9 bytes.
        if (type == btLString) {
            if (!partial || (!text.contains('?') && !text.contains('*'))) {
                // Cut first, so that the count matches the characters written.
                text.truncate(std::max(field.Size() - 1, 0));
                value = QByteArray(field.Size(), '\0');
                value[0] = char(text.size());
                std::memcpy(value.data() + 1, text.constData(), size_t(text.size()));
                finished = true;
            } else {
                // With wildcards, the characters after the count byte are compared as a plain
                // string.
                length = field.Size() - 1;
                offset += 1;
                code = btr::dtString;
            }
        }
        if (!finished) {
            // A constant longer than the compared area is cut, and the term then tests only a
            // prefix.
            if (text.size() > length) {
                text.truncate(length);
                cut = true;
            }
            if (partial) {
                while (text.startsWith('?')) {
                    text.remove(0, 1);
                    offset += 1;
                    length -= 1;
                    code = btr::dtString;
                }
                bool prefix = false;
                // A '*' ends the compared length at its position; a '?' does so only inside the
                // area. Example: "AB*" compares 2 bytes.
                if (const int star = int(text.indexOf('*')); star >= 0) {
                    length = std::min(length, star);
                    prefix = true;
                } else if (const int mark = int(text.indexOf('?')); mark >= 0 && mark < length) {
                    length = mark;
                    prefix = true;
                }
                cut = cut || prefix;
                if (prefix && (op & kOpMask) == btr::cmpLess)
                    op = btr::cmpLessOrEqual;
            }
            // Nothing left to compare (for example "*" or an empty constant) makes the term always
            // true; length becomes 1 so the value below is still built.
            const bool usable = length > 0 && !text.isEmpty();
            if (!usable)
                length = 1;
            // When only part of the field is compared, the bytes are tested as a plain string.
            if (length != field.Size())
                code = btr::dtString;
            // btString values are space padded, the others zero padded, so "AB" in a 10-byte
            // btString equals a record holding "AB" and eight spaces. At most 256 bytes of text
            // are copied.
            QByteArray area(256, type == btString ? ' ' : '\0');
            std::memcpy(area.data(), text.constData(), size_t(std::min<qsizetype>(text.size(), 256)));
            value = area.left(length);
            if (cut)
                op = WidenForPrefix(op);
            if (!usable)
                always();
        }
    } else if (type == btSmallBool || type == btLongBool) {
        // Records hold True as any non-zero first byte: the term looks at
        // that byte only and compares it with zero.
        const bool t = term.Value.toBool();
        code = btr::dtLogical;
        length = 1;
        value = QByteArray(1, '\0');
        switch (op) {
        case btr::cmpEqual: op = t ? btr::cmpNotEqual : btr::cmpEqual; break;
        case btr::cmpNotEqual: op = t ? btr::cmpEqual : btr::cmpNotEqual; break;
        // "> TRUE" compares with 0xFF, which no byte exceeds, so no record passes, as no value is
        // above True. "<= TRUE" passes every record; "< TRUE" keeps the false records.
        case btr::cmpGreater: op = t ? btr::cmpGreater : btr::cmpNotEqual; if (t) value[0] = char(0xFF); break;
        case btr::cmpLess: op = t ? btr::cmpEqual : btr::cmpLess; break;
        case btr::cmpGreaterOrEqual: op = t ? btr::cmpNotEqual : btr::cmpGreaterOrEqual; break;
        case btr::cmpLessOrEqual: if (t) always(); else op = btr::cmpEqual; break;
        }
    } else {
        // The value as the record would hold it; a value the engine holds
        // rounded or clamped widens the comparison.
        Variant constant = term.Value;
        // Example: "w < 70000" on a btWord is clamped to 65535; reading it back gives 65535,
        // direction -1, so "<" becomes "<=" and every record passes, as the client filter would.
        TIntRange range{};
        const TFieldType datasetType = DataSetFieldType(type);
        if (IntegerRange(type, range)) {
            int64_t n = 0;
            // A constant too large for toInt64 raises; its sign then picks the bound it is clamped
            // to.
            try {
                n = constant.toInt64();
            } catch (const Exception&) {
                const double d = constant.toDouble();
                n = d < 0 ? INT64_MIN : INT64_MAX;
            }
            constant = Variant((long long)std::clamp(n, range.Min, range.Max));
        }
        // A copy of the field at offset 0 without the null indicator, so the constant's image
        // starts at byte 0.
        TBTRVField slot;
        slot.Assign(&field);
        slot.SetOffset(0);
        slot.SetFlags(field.Flags() & ~ffTrueNull);
        QByteArray image(field.StorageSize(), '\0');
        WriteRecordValue(slot, image, constant, FTable->StringCodec());
        // Only the field's Size bytes are compared; a btVarChar's extra terminating byte is left
        // out.
        value = image.left(length);
        Variant stored;
        // Reading the image back shows what the engine holds; a value that cannot be read back
        // makes the term always true, otherwise the held value and the client constant decide how
        // to widen.
        if (!ReadRecordValue(slot, image, FTable->StringCodec(), stored))
            always();
        else
            op = WidenForRounding(op, CompareInClientDomain(datasetType, stored, term.Value));
        if (op == kAlways)
            always();
    }
    if (op == kAlways)
        always();

    // Terms made always true have stringFlags cleared and keep their plain operator. The search
    // stops at the first segment, in any index, on this field with BAlternate set.
    if (stringFlags && FCaseInsensitive) {
        // Case-insensitive string comparisons: +128, or +32 on a segment of
        // an alternate-collating-sequence key.
        {
            bool acs = false;
            TBTRVIndexes* indexes = FTable->IndexDefs();
            for (int i = 0; i < indexes->Count() && !acs; ++i)
                for (int s = 0; s < indexes->Items(i)->Segments()->Count() && !acs; ++s) {
                    const TBTRVSegment* seg = indexes->Items(i)->Segments()->Items(s);
                    acs = seg->Field().compare(field.FieldName(), Qt::CaseInsensitive) == 0 && (seg->Flags() & BAlternate);
                }
            op = uint8_t(op + (acs ? btr::cmpAcsBit : btr::cmpCaseInsensitiveBit));
        }
    }
    // Offset and length are those left after any wildcard, prefix or LString adjustment.
    QByteArray head(7, '\0');
    head[0] = char(code);
    btr::WriteU16(head.data() + 1, uint16_t(length));
    btr::WriteU16(head.data() + 3, uint16_t(offset));
    head[5] = char(op);
    head[6] = char(term.Connector);
    out += head;
    // Trims or zero-pads the value to exactly the length written in the head.
    out += value.left(length).leftJustified(length, '\0');
    ++count;
}

// ==== deriving the text from the general filter ==========================================================

namespace {

// Result of walking one subtree: Terms counts the comparisons kept, Emitted tells whether text was
// written, Lowest is the subtree's first item index, and the marks tell whether its root is an OR,
// an AND, or an AND below an OR.
struct TAnalysis
{
    bool Untranslatable = false;
    int Terms = 0;
    bool Emitted = false;
    int Lowest = 0;
    bool OrMark = false;
    bool AndMark = false;
    bool AndInOr = false;
};

// The items are in postfix order: an operator's right operand ends just before it, and its left
// operand ends just before the right operand's Lowest. Translation runs twice from the last item,
// once to check and once to write Pieces.
class TFilterTranslator
{
public:
    TFilterTranslator(const std::vector<TvxFilterItem>& items, TBTRVTable* table, bool noPartial)
        : FItems(items), FTable(table), FNoPartial(noPartial)
    {
    }
    QStringList Pieces;

    // With emit false nothing is written and only the analysis is returned. With ctx set, an AND
    // keeps just one of its sides, since the flat text cannot say an AND inside an OR; dropping a
    // side only lets more records through.
    TAnalysis Translate(int i, bool inOr, bool ctx, bool emit)
    {
        TAnalysis r;
        if (i < 0 || i >= int(FItems.size())) {
            r.Untranslatable = true;
            return r;
        }
        const TvxFilterItem& item = FItems[size_t(i)];
        if (item.Kind == TvxFilterItem::Comparison) {
            QString text;
            r.Untranslatable = !Comparison(item, text);
            r.Terms = 1;
            r.Lowest = i;
            if (emit && !r.Untranslatable) {
                Pieces << text;
                r.Emitted = true;
            }
            return r;
        }
        switch (item.Operator) {
        // The operand is still walked so that Lowest lets the parent find its left operand; a NOT
        // is never written.
        case fopNot: {
            r = Translate(i - 1, inOr, ctx, emit);
            r.Untranslatable = true;
            return r;
        }
        // Both sides must be translatable: dropping a side of an OR would lose records. The side
        // that is itself an OR is written first, otherwise the right side; "OR" is written only if
        // the first side wrote text.
        case fopOr: {
            const TAnalysis right = Translate(i - 1, true, ctx, false);
            const int leftIndex = right.Lowest - 1;
            const TAnalysis left = Translate(leftIndex, true, ctx, false);
            r.Lowest = std::min(left.Lowest, right.Lowest);
            r.OrMark = true;
            r.Terms = left.Terms + right.Terms;
            if (left.Untranslatable || right.Untranslatable) {
                r.Untranslatable = true;
                return r;
            }
            if (emit) {
                if (left.OrMark) {
                    const TAnalysis l = Translate(leftIndex, true, left.AndInOr || ctx, true);
                    if (l.Emitted)
                        Pieces << QStringLiteral("OR");
                    const TAnalysis rr = Translate(i - 1, true, right.AndInOr || ctx, true);
                    r.Emitted = l.Emitted || rr.Emitted;
                } else {
                    const TAnalysis rr = Translate(i - 1, true, right.AndInOr || ctx, true);
                    if (rr.Emitted)
                        Pieces << QStringLiteral("OR");
                    const TAnalysis l = Translate(leftIndex, true, left.AndInOr || ctx, true);
                    r.Emitted = l.Emitted || rr.Emitted;
                }
            }
            return r;
        }
        // Untranslatable only when both sides are. Without ctx a side is dropped only when it
        // cannot be said; with ctx the kept side is a translatable one, preferring a side that is
        // not an AND inside an OR, then the one with more terms.
        case fopAnd: {
            const TAnalysis right = Translate(i - 1, inOr, ctx, false);
            const int leftIndex = right.Lowest - 1;
            const TAnalysis left = Translate(leftIndex, inOr, ctx, false);
            r.Lowest = std::min(left.Lowest, right.Lowest);
            r.AndMark = true;
            r.AndInOr = inOr;
            if (left.Untranslatable && right.Untranslatable) {
                r.Untranslatable = true;
                return r;
            }
            const bool marksEqual = right.AndInOr == left.AndInOr;
            const bool dropRight =
                ctx ? (!left.Untranslatable
                       && (right.Untranslatable || (right.AndInOr && !left.AndInOr) || (marksEqual && right.Terms >= left.Terms)))
                    : right.Untranslatable;
            const bool dropLeft =
                !dropRight
                && (ctx ? (!right.Untranslatable
                           && (left.Untranslatable || (left.AndInOr && !right.AndInOr) || (marksEqual && right.Terms < left.Terms)))
                        : left.Untranslatable);
            if (dropRight) {
                r.Terms = left.Terms;
                if (emit)
                    r.Emitted = Translate(leftIndex, inOr, ctx, true).Emitted;
            } else if (dropLeft) {
                r.Terms = right.Terms;
                if (emit)
                    r.Emitted = Translate(i - 1, inOr, ctx, true).Emitted;
            } else {
                r.Terms = left.Terms + right.Terms;
                if (emit) {
                    // The right side is written first unless it is an AND inside an OR and the
                    // left is not.
                    if (!right.AndInOr || left.AndInOr) {
                        const TAnalysis rr = Translate(i - 1, inOr, right.AndInOr || ctx, true);
                        Pieces << QStringLiteral("AND");
                        const TAnalysis l = Translate(leftIndex, inOr, left.AndInOr || ctx, true);
                        r.Emitted = l.Emitted || rr.Emitted;
                    } else {
                        const TAnalysis l = Translate(leftIndex, inOr, left.AndInOr || ctx, true);
                        Pieces << QStringLiteral("AND");
                        const TAnalysis rr = Translate(i - 1, inOr, right.AndInOr || ctx, true);
                        r.Emitted = l.Emitted || rr.Emitted;
                    }
                }
            }
            return r;
        }
        // Other operators make the subtree untranslatable.
        default:
            r.Untranslatable = true;
            r.Lowest = i;
            return r;
        }
    }

private:
    const std::vector<TvxFilterItem>& FItems;
    TBTRVTable* FTable;
    bool FNoPartial;

    // The text of a comparison; false when it cannot be said to the engine.
    bool Comparison(const TvxFilterItem& item, QString& text)
    {
        // Indexed by the operator code; fopBitsSet passes the check below but is never written.
        static const char* const kOps[] = {nullptr, " = ", " > ", " < ", " <> ", " >= ", " <= "};
        if (item.Operator < fopEqual || (item.Operator > fopLessEqual && item.Operator != fopBitsSet))
            throw Exception(QStringLiteral("TExtendedFilter.AnalyzeFilter Unknown operator in AnalyzeFilter."));
        const TField* field = item.Left;
        // Only data fields are translated; calculated and lookup fields and fopBitsSet are not.
        if (!field || field->FieldKind() != fkData || item.Operator == fopBitsSet)
            return false;
        // Two fields compared with each other: the engine text has no form for it.
        if (item.Right)
            return false;
        const TBTRVField* btrv = FTable->BTRVFieldOf(field);
        if (!btrv)
            return false;
        const TFieldType type = field->DataType();
        QString constant;
        if (type == ftString || type == ftWideString || type == ftMemo) {
            const QString s = item.Constant.toString();
            // The engine text has no escape for a quote, so a constant holding one is not
            // translated.
            if (!WildcardTranslatable(s, item.Operator) || s.contains(QLatin1Char('\'')))
                return false;
            // The client orders texts by the locale; the engine by bytes,
            // which agree only where the client compares bytes too.
            if (IsOrdering(item.Operator) && !FNoPartial)
                return false;
            constant = QLatin1Char('\'') + s + QLatin1Char('\'');
        } else if (type == ftDate || type == ftTime || type == ftDateTime) {
            // The date must read back to the same value from its text, or the term is not
            // translated.
            const TDateTime v = item.Constant.toDateTime();
            const QString s = DateTimeToStr(v);
            TDateTime back = 0;
            if (!TryStrToDateTime(s, back) || back != v)
                return false;
            constant = QLatin1Char('"') + s + QLatin1Char('"');
        } else if (item.Constant.isBoolean()) {
            constant = item.Constant.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == ftBoolean) {
            constant = item.Constant.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else {
            // Any other type is written as a number; a constant that cannot become a finite double
            // is not translated.
            double v = 0;
            try {
                v = item.Constant.toDouble();
            } catch (const Exception&) {
                return false;
            }
            if (!std::isfinite(v))
                return false;
            constant = NumberText(v);
            if (constant.isEmpty())
                return false;
        }
        // Example: field Qty, ">=" and 12.5 give "Qty >= 12.5" where '.' is the decimal separator.
        text = field->FieldName() + QLatin1String(kOps[item.Operator]) + constant;
        return true;
    }

    // With partial compare off, wildcards are plain characters and any text passes. Otherwise "<>"
    // with any wildcard fails, a leading '*' fails, leading '?' pass only with "=", and the first
    // ordinary character decides true; an empty or all-'?' text fails. Example: "?AB*" with "="
    // passes, "*AB" does not.
    bool WildcardTranslatable(const QString& s, int op) const
    {
        if (FNoPartial)
            return true;
        const bool wild = s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('*'));
        if (op == fopNotEqual && wild)
            return false;
        for (QChar c : s) {
            if (c == QLatin1Char('*'))
                return false;
            if (c == QLatin1Char('?')) {
                if (op != fopEqual)
                    return false;
                continue;
            }
            return true;
        }
        return false;
    }
};

} // namespace

// Leaves the text empty while a range is active, when the root cannot be said, or on any error;
// the client filter still runs on the records fetched.
void TExtendedFilter::AnalyzeFilter(TvxDBFilter& filter)
{
    SetText(QString());
    if (FTable->RangeActive())
        return;
    try {
        filter.Compile();
        const std::vector<TvxFilterItem>& items = filter.Items();
        if (items.empty())
            return;
        TFilterTranslator translator(items, FTable, FNoPartialCompare);
        const int last = int(items.size()) - 1;
        // The check pass alone decides; nothing is written unless it succeeds.
        const TAnalysis check = translator.Translate(last, false, false, false);
        if (check.Untranslatable)
            return;
        translator.Translate(last, false, false, true);
        // Pieces are joined with spaces, such as "Qty >= 12.5 AND Name = 'AB*'".
        SetText(translator.Pieces.join(QLatin1Char(' ')));
        // A derived text that the engine side cannot compile is left out.
        Compile();
    } catch (...) {
        SetText(QString());
    }
}

// ==== start values and the end of a scan ====================================================================

bool TExtendedFilter::ClientOrderIsIndexOrder(const TBTRVField& field, bool segmentCaseInsensitive) const
{
    // Whether the client's order on this field matches the key order: never for booleans, bits,
    // Real48 or BLOBs, always for other non-string types, and for strings only when the segment's
    // case setting equals the filter's.
    const TBTRVDataType t = field.DataType();
    if (t == btSmallBool || t == btLongBool || t == btBit || t == btReal48 || IsBlobType(t))
        return false;
    if (!IsStringType(t))
        return true;
    return segmentCaseInsensitive == FCaseInsensitive;
}

namespace {

// A string constant up to its first wildcard.
QString BeforeWildcards(const QString& s)
{
    // Example: "AB?C*" gives "AB".
    int cut = int(s.size());
    for (QChar w : {QLatin1Char('?'), QLatin1Char('*')}) {
        const int at = int(s.indexOf(w));
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return s.left(cut);
}

// Bytes of a text as the engine compares them in a key of that case setting.
QByteArray OrderBytes(TBTRVTable* table, const QString& text, bool caseInsensitive)
{
    // When case-insensitive, each encoded byte is folded with FoldCaseByte before comparing.
    QByteArray bytes = table->StringCodec().Encode(text);
    if (caseInsensitive)
        for (char& c : bytes)
            c = char(btr::FoldCaseByte(uint8_t(c)));
    return bytes;
}

// Bytes compare unsigned; on an equal common part the shorter is smaller, so "AB" < "ABC".
int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    const int n = int(std::min(a.size(), b.size()));
    const int c = std::memcmp(a.constData(), b.constData(), size_t(n));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

// For each index field in order, picks a start value from the terms on it and stops at the first
// field without one. Terms joined by OR give nothing, as they do not bind every record. Ascending
// keys take "=", ">" or ">=" terms and keep the smallest value, descending ones "=", "<" or "<="
// and keep the largest, so the scan starts no later than any term allows.
std::vector<Variant> TExtendedFilter::StartValues(const QString& indexFieldNames)
{
    std::vector<Variant> result;
    if (FTerms.empty())
        Buffer();
    if (FTerms.empty() || HasOr())
        return result;
    const TBTRVIndex* index = FTable->IndexDefs()->FindIndex(FTable->IndexName());
    if (!index)
        return result;
    const QStringList fields = indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // At most 29 leading fields, and no more than the index's segments.
    for (int n = 0; n < fields.size() && n < index->Segments()->Count() && n < 29; ++n) {
        const TBTRVSegment* seg = index->Segments()->Items(n);
        const TBTRVField* field = FTable->BTRVFields()->FindField(fields[n].trimmed());
        // A field whose client order differs from the key order ends the list, as do later fields.
        if (!field || !ClientOrderIsIndexOrder(*field, seg->Flags() & TBTIIndexFlag::CaseInsensitive))
            break;
        const bool descending = seg->Flags() & Descending;
        const bool isString = IsStringType(field->DataType());
        Variant best;
        for (const TBTRVExpression& t : FTerms) {
            if (t.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            const bool candidate = t.Operator == btr::cmpEqual
                || (!descending && (t.Operator == btr::cmpGreater || t.Operator == btr::cmpGreaterOrEqual))
                || (descending && (t.Operator == btr::cmpLess || t.Operator == btr::cmpLessOrEqual));
            if (!candidate)
                continue;
            // Texts start a scan only where the client compares them as the index does.
            if (isString && t.Operator != btr::cmpEqual && !FNoPartialCompare)
                continue;
            Variant v = t.Value;
            if (isString) {
                // With partial compare on, only the text before the first wildcard bounds the
                // scan: "AB*" starts at "AB"; "*AB" gives nothing.
                const QString s = FNoPartialCompare ? v.toString() : BeforeWildcards(v.toString());
                if (s.isEmpty())
                    continue;
                v = Variant(s);
            }
            if (best.isEmpty()) {
                best = v;
                continue;
            }
            const bool smaller = isString
                ? CompareBytes(OrderBytes(FTable, v.toString(), FCaseInsensitive),
                               OrderBytes(FTable, best.toString(), FCaseInsensitive)) < 0
                : VarCompare(v, best) == TVarCompareResult::LessThan;
            // Descending: the largest upper bound comes first in the key order.
            if (descending ? !smaller && VarCompare(v, best) != TVarCompareResult::Equal : smaller)
                best = v;
        }
        if (best.isEmpty())
            break;
        result.push_back(best);
    }
    return result;
}

// One slot per field name, each followed by ';', filled only for the values found. Example: names
// "A;B;C" and values [5] give "5;;;".
QString TExtendedFilter::GetStartValues(const QString& indexFieldNames)
{
    QString text;
    const std::vector<Variant> values = StartValues(indexFieldNames);
    if (values.empty())
        return text;
    const int fields = int(indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
    for (int i = 0; i < fields; ++i) {
        if (size_t(i) < values.size())
            text += VarToStr(values[size_t(i)]);
        text += QLatin1Char(';');
    }
    return text;
}

bool TExtendedFilter::CannotFollowForward(const QString& indexFieldNames)
{
    return CannotFollow(indexFieldNames, true);
}

bool TExtendedFilter::CannotFollowBackward(const QString& indexFieldNames)
{
    return CannotFollow(indexFieldNames, false);
}

// True when the current record's value in the first index field is already past an end bound of
// some AND-joined term in the scan direction, so no later record can pass. False with no terms, an
// OR, no index or field, or a null value.
bool TExtendedFilter::CannotFollow(const QString& indexFieldNames, bool forward)
{
    if (FTerms.empty())
        Buffer();
    if (FTerms.empty() || HasOr() || indexFieldNames.isEmpty())
        return false;
    const QString first = indexFieldNames.section(QLatin1Char(';'), 0, 0).trimmed();
    const TBTRVIndex* index = FTable->IndexDefs()->FindIndex(FTable->IndexName());
    const TBTRVField* field = FTable->BTRVFields()->FindField(first);
    TField* datasetField = FTable->FindField(first);
    if (!index || index->Segments()->Count() == 0 || !field || !datasetField || datasetField->IsNull())
        return false;
    const TBTRVSegment* seg = index->Segments()->Items(0);
    if (!ClientOrderIsIndexOrder(*field, seg->Flags() & TBTIIndexFlag::CaseInsensitive))
        return false;
    // Along a descending segment the order runs the other way.
    const bool up = forward != bool(seg->Flags() & Descending);
    const bool isString = IsStringType(field->DataType());
    for (const TBTRVExpression& t : FTerms) {
        if (t.FieldName.compare(first, Qt::CaseInsensitive) != 0)
            continue;
        // End bounds: "=" either way, "<" or "<=" going up, ">" or ">=" going down.
        const bool bound = t.Operator == btr::cmpEqual
            || (up && (t.Operator == btr::cmpLess || t.Operator == btr::cmpLessOrEqual))
            || (!up && (t.Operator == btr::cmpGreater || t.Operator == btr::cmpGreaterOrEqual));
        if (!bound)
            continue;
        if (isString && t.Operator != btr::cmpEqual && !FNoPartialCompare)
            continue;
        int c = 0;
        if (isString) {
            const QString constant = t.Value.toString();
            // A wildcard constant becomes its prefix plus 0xFF going up or 0x00 going down.
            // Example: "AB*" going up gives "AB\xFF"; "ABZ" compares below it and is not past,
            // "AC" above it and is.
            QByteArray limit = OrderBytes(FTable, FNoPartialCompare ? constant : BeforeWildcards(constant), FCaseInsensitive);
            const bool wild = !FNoPartialCompare && BeforeWildcards(constant).size() != constant.size();
            if (wild)
                limit.append(char(up ? 0xFF : 0x00));
            c = CompareBytes(OrderBytes(FTable, datasetField->AsString(), FCaseInsensitive), limit);
        } else {
            c = CompareInClientDomain(datasetField->DataType(), datasetField->AsVariant(), t.Value);
        }
        // Only a value strictly beyond the bound stops the scan, so a record equal to a "<" bound
        // does not.
        if (up ? c > 0 : c < 0)
            return true;
    }
    return false;
}
