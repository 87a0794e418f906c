/*
 * Parses component text into an ObjectNode tree. Lexer produces one token at a time on demand.
 * Parser is a recursive-descent parser holding one lookahead token in FTok, and it builds objects,
 * properties, collection items and values from it. Binary data is not tokenised: when the
 * lookahead is '{', the parser asks the lexer to read raw hex from just after the brace. Keywords
 * compare case-insensitively, and every error raises EParserError with the line of the token it
 * concerns. Nesting is bounded by kMaxNesting, counted through objects, property values, lists and
 * collections.
 */
#include "platform/streaming/ComponentTextParser.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <locale.h>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace lm::ctext {

namespace {

enum class Tok { Eof, Symbol, String, Integer, Float, Char };

struct Token
{
    Tok type = Tok::Eof;
    QString text;          // Symbol, String
    QChar ch;              // Char
    // This holds the value for Integer tokens, and also for suffixed Float tokens written as plain
    // integers that fit int64.
    int64_t integer = 0;   // Integer; Float when exactIntegral
    double number = 0;     // Float with a suffix (single, currency, date)
    long double extended = 0;   // Float without a suffix
    // It is only set for suffixed numbers. This lets currency such as 125000c keep its exact
    // integer instead of passing through a double.
    bool exactIntegral = false;   // Float written without point or exponent (125000c)
    QChar suffix;          // Float: s, c, d or null
    int line = 1;
};

bool IsIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    // Digits cannot start an identifier, and non-ASCII characters count only when Qt classes them
    // as letters.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || (u >= 0x80 && c.isLetter());
}

bool IsIdentPart(QChar c)
{
    const char16_t u = c.unicode();
    return IsIdentStart(c) || (u >= '0' && u <= '9') || (u >= 0x80 && c.isLetterOrNumber());
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Numbers in component text always use the point, whatever the locale.
locale_t CLocale()
{
    // Created once with only LC_NUMERIC, so strtold_l and strtod_l read '.' as the decimal point
    // regardless of the process locale.
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return loc;
}

[[noreturn]] void Fail(const QString& what, int line)
{
    throw EParserError(QStringLiteral("%1 on line %2").arg(what).arg(line));
}

// Splits the text into tokens on demand. Binary data is not tokenised: the
// parser reads it raw right after the opening brace.
class Lexer
{
public:
    // The text is held by reference, so it must outlive the lexer, which Parser's constructor
    // argument does for a whole parse. A leading byte-order mark is skipped before the first
    // token.
    explicit Lexer(const QString& text) : FText(text), FPos(0), FEnd(text.size())
    {
        if (FEnd > 0 && FText[0] == QChar(0xFEFF))
            FPos = 1;
    }

    int Line() const { return FLine; }

    // The order of checks matters. Identifiers go first, then strings (' or #), hex integers ($),
    // numbers, and -INF; anything else becomes a one-character Char token. At the end of the text
    // the default Eof token is returned with the current line.
    Token Next()
    {
        SkipBlanks();
        Token t;
        t.line = FLine;
        if (FPos >= FEnd)
            return t;
        const QChar c = FText[FPos];
        if (IsIdentStart(c)) {
            const qsizetype start = FPos;
            while (FPos < FEnd && IsIdentPart(FText[FPos]))
                ++FPos;
            t.type = Tok::Symbol;
            t.text = FText.mid(start, FPos - start);
            return t;
        }
        if (c == u'\'' || c == u'#')
            return ReadString(t);
        if (c == u'$')
            return ReadHexInteger(t);
        // A '-' starts a number only when a digit or '$' follows; otherwise it is tested for -INF
        // below, or becomes a Char.
        if (IsDigit(c) || (c == u'-' && FPos + 1 < FEnd && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == u'$')))
            return ReadNumber(t);
        if (c == u'-' && MatchesWord(FPos + 1, u"INF")) {
            // This skips the '-' and the three letters matched by MatchesWord.
            FPos += 4;
            t.type = Tok::Float;
            t.number = -std::numeric_limits<double>::infinity();
            t.extended = t.number;
            return t;
        }
        ++FPos;
        t.type = Tok::Char;
        t.ch = c;
        return t;
    }

    // Hex digits up to the closing brace; blanks and line breaks between
    // them are ignored.
    QByteArray ReadBinary()
    {
        // An unterminated block is reported at the line where it began, not at the end of the
        // text.
        const int startLine = FLine;
        QByteArray out;
        int high = -1;
        while (true) {
            if (FPos >= FEnd)
                Fail(QStringLiteral("Invalid binary value"), startLine);
            const QChar c = FText[FPos];
            if (c == u'}') {
                ++FPos;
                break;
            }
            // Blanks and line breaks between digits are skipped, and line breaks still count
            // toward FLine.
            if (c.unicode() <= ' ') {
                CountLineBreak();
                continue;
            }
            const int d = HexDigit(c);
            if (d < 0)
                Fail(QStringLiteral("Invalid binary value"), FLine);
            ++FPos;
            if (high < 0) {
                high = d;
            } else {
                // Two digits make one byte, the first being the high nibble: "0A" gives 0x0A.
                out.append(char((high << 4) | d));
                high = -1;
            }
        }
        // An odd number of hex digits is rejected.
        if (high >= 0)
            Fail(QStringLiteral("Invalid binary value"), FLine);
        return out;
    }

private:
    const QString& FText;
    qsizetype FPos;
    qsizetype FEnd;
    int FLine = 1;

    // Advances over one character at FPos, counting CR LF, CR and LF as one
    // line break each.
    void CountLineBreak()
    {
        const QChar c = FText[FPos++];
        if (c == u'\n')
            ++FLine;
        else if (c == u'\r') {
            ++FLine;
            if (FPos < FEnd && FText[FPos] == u'\n')
                ++FPos;
        }
    }

    void SkipBlanks()
    {
        while (FPos < FEnd && FText[FPos].unicode() <= ' ')
            CountLineBreak();
    }

    bool MatchesWord(qsizetype pos, const char16_t* word) const
    {
        qsizetype i = pos;
        // The text is uppercased and compared with an upper-case word, so "-inf" matches too. A
        // following identifier character, as in "-INFX", rejects the match.
        for (; *word; ++word, ++i)
            if (i >= FEnd || FText[i].toUpper().unicode() != *word)
                return false;
        return i >= FEnd || !IsIdentPart(FText[i]);
    }

    // Walks the quoted pieces and #codes of one string from pos (they follow
    // each other without blanks) and returns its length in characters; with
    // out set it also writes them there. Whole runs between quotes are copied
    // at once.
    qsizetype WalkString(qsizetype& pos, QChar* out) const
    {
        // A doubled quote inside quotes is one quote: 'it''s' gives it's. A CR or LF before the
        // closing quote raises "Unterminated string". #65 and #$41 both give 'A'. Decimal codes
        // allow at most 7 digits and hex at most 6, so the uint32 cannot overflow before the
        // 0x10FFFF check. A code above 0xFFFF takes two units as a surrogate pair.
        const QChar* text = FText.constData();
        qsizetype n = 0;
        while (pos < FEnd) {
            const QChar c = text[pos];
            if (c == u'\'') {
                ++pos;
                while (true) {
                    qsizetype end = pos;
                    while (end < FEnd && text[end] != u'\'' && text[end] != u'\r' && text[end] != u'\n')
                        ++end;
                    if (out)
                        std::copy(text + pos, text + end, out + n);
                    n += end - pos;
                    pos = end;
                    if (pos >= FEnd || text[pos] != u'\'')
                        Fail(QStringLiteral("Unterminated string"), FLine);
                    ++pos;
                    if (pos < FEnd && text[pos] == u'\'') {
                        if (out)
                            out[n] = u'\'';
                        ++n;
                        ++pos;
                        continue;
                    }
                    break;
                }
            } else if (c == u'#') {
                ++pos;
                uint32_t code = 0;
                int digits = 0;
                if (pos < FEnd && text[pos] == u'$') {
                    ++pos;
                    while (pos < FEnd && HexDigit(text[pos]) >= 0) {
                        code = code * 16 + uint32_t(HexDigit(text[pos++]));
                        if (++digits > 6)
                            Fail(QStringLiteral("Invalid string constant"), FLine);
                    }
                } else {
                    while (pos < FEnd && IsDigit(text[pos])) {
                        code = code * 10 + uint32_t(text[pos++].unicode() - '0');
                        if (++digits > 7)
                            Fail(QStringLiteral("Invalid string constant"), FLine);
                    }
                }
                if (digits == 0 || code > 0x10FFFF)
                    Fail(QStringLiteral("Invalid string constant"), FLine);
                if (code > 0xFFFF) {
                    if (out) {
                        out[n] = QChar(QChar::highSurrogate(code));
                        out[n + 1] = QChar(QChar::lowSurrogate(code));
                    }
                    n += 2;
                } else {
                    if (out)
                        out[n] = QChar(char16_t(code));
                    ++n;
                }
            } else {
                // Any other character, including a blank, ends the string, so the pieces of one
                // string must touch.
                break;
            }
        }
        return n;
    }

    Token& ReadString(Token& t)
    {
        t.type = Tok::String;
        // Counted first and then written into a text of that exact size: a
        // caption of megabytes is held once, without regrowth or a trim.
        qsizetype scan = FPos;
        // The first pass works on a copy of FPos with no output and only counts. The second pass
        // writes into exactly length units and advances FPos. Both walks take the same path, so
        // the count always matches the writes.
        const qsizetype length = WalkString(scan, nullptr);
        QString s;
        if (length > 0)
            s = QString(length, Qt::Uninitialized);
        WalkString(FPos, length > 0 ? s.data() : nullptr);
        t.text = std::move(s);
        return t;
    }

    Token& ReadHexInteger(Token& t)
    {
        ++FPos;   // '$'
        uint64_t v = 0;
        int digits = 0;
        while (FPos < FEnd && HexDigit(FText[FPos]) >= 0) {
            // Up to 16 digits fill a uint64 that is then taken as int64, so $FFFFFFFFFFFFFFFF
            // reads as -1.
            v = (v << 4) | uint64_t(HexDigit(FText[FPos++]));
            if (++digits > 16)
                Fail(QStringLiteral("Number out of range"), FLine);
        }
        if (digits == 0)
            Fail(QStringLiteral("Invalid number"), FLine);
        // A letter or digit right after the hex digits, as in "$1G", is an invalid number.
        if (FPos < FEnd && IsIdentPart(FText[FPos]))
            Fail(QStringLiteral("Invalid number"), FLine);
        t.type = Tok::Integer;
        t.integer = int64_t(v);
        return t;
    }

    Token& ReadNumber(Token& t)
    {
        const qsizetype start = FPos;
        if (FText[FPos] == u'-' && FPos + 1 < FEnd && FText[FPos + 1] == u'$') {
            ++FPos;
            ReadHexInteger(t);
            // -$8000000000000000 is rejected because its negation would overflow int64.
            if (t.integer == std::numeric_limits<int64_t>::min())
                Fail(QStringLiteral("Number out of range"), FLine);
            t.integer = -t.integer;
            return t;
        }
        if (FText[FPos] == u'-')
            ++FPos;
        bool isFloat = false;
        while (FPos < FEnd && IsDigit(FText[FPos]))
            ++FPos;
        // A point followed by another point is not taken as a decimal point, so "1..5" reads 1 as
        // an integer and leaves ".." for the next tokens.
        if (FPos < FEnd && FText[FPos] == u'.' && !(FPos + 1 < FEnd && FText[FPos + 1] == u'.')) {
            isFloat = true;
            ++FPos;
            while (FPos < FEnd && IsDigit(FText[FPos]))
                ++FPos;
        }
        // The 'e' counts as an exponent only when digits follow it, with an optional sign.
        // Otherwise it stays unread, and the identifier check below rejects it ("1e" is an invalid
        // number).
        if (FPos < FEnd && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
            qsizetype p = FPos + 1;
            if (p < FEnd && (FText[p] == u'+' || FText[p] == u'-'))
                ++p;
            if (p < FEnd && IsDigit(FText[p])) {
                isFloat = true;
                FPos = p;
                while (FPos < FEnd && IsDigit(FText[FPos]))
                    ++FPos;
            }
        }
        const qsizetype numberEnd = FPos;
        QChar suffix;
        if (FPos < FEnd) {
            const char16_t u = FText[FPos].toLower().unicode();
            // The suffix is case-insensitive and only taken when no identifier character follows.
            // In "1.5sx" the 's' stays unread and the number fails below.
            if (u == 's' || u == 'c' || u == 'd') {
                if (!(FPos + 1 < FEnd && IsIdentPart(FText[FPos + 1]))) {
                    suffix = QChar(u);
                    ++FPos;
                }
            }
        }
        if (FPos < FEnd && IsIdentPart(FText[FPos]))
            Fail(QStringLiteral("Invalid number"), FLine);
        // Number texts longer than 400 characters are rejected before any conversion.
        if (numberEnd - start > 400)
            Fail(QStringLiteral("Number out of range"), FLine);
        const QByteArray digits = FText.mid(start, numberEnd - start).toLatin1();
        const char* b = digits.constData();
        const char* e = b + digits.size();
        if (!isFloat) {
            int64_t v = 0;
            const auto [ptr, ec] = std::from_chars(b, e, v);
            const bool fits = ec == std::errc() && ptr == e;
            // Without a suffix an integer must fit int64. With a suffix the int64 is kept when it
            // fits, but the float conversion below still runs, so such a token carries both forms.
            if (suffix.isNull()) {
                if (!fits)
                    Fail(QStringLiteral("Number out of range"), FLine);
                t.type = Tok::Integer;
                t.integer = v;
                return t;
            }
            t.exactIntegral = fits;
            t.integer = v;
        }
        // Too small a magnitude reads as zero; too large a one is an error.
        // A plain floating value is read in extended precision.
        char* parsedEnd = nullptr;
        errno = 0;
        if (suffix.isNull()) {
            t.extended = strtold_l(b, &parsedEnd, CLocale());
            t.number = double(t.extended);
        } else {
            t.number = strtod_l(b, &parsedEnd, CLocale());
            t.extended = t.number;
        }
        // The whole number text, without its suffix, must be consumed by the conversion.
        if (parsedEnd != e)
            Fail(QStringLiteral("Invalid number"), FLine);
        if (!std::isfinite(t.number))
            Fail(QStringLiteral("Number out of range"), FLine);
        t.type = Tok::Float;
        t.suffix = suffix;
        return t;
    }
};

class Parser
{
public:
    // The first token is read at once, so FTok is always the lookahead that each parse method
    // inspects.
    explicit Parser(const QString& text) : FLex(text) { Advance(); }

    ObjectNode ParseDocument()
    {
        ObjectNode root = ParseObject(1);
        // Exactly one root object is allowed; any token after its "end" is an error.
        if (FTok.type != Tok::Eof)
            Fail(QStringLiteral("End of file expected"), FTok.line);
        return root;
    }

    std::vector<ObjectNode> ParseDocuments()
    {
        std::vector<ObjectNode> roots;
        // Zero or more roots in sequence; a text with no tokens gives an empty vector.
        while (FTok.type != Tok::Eof)
            roots.push_back(ParseObject(1));
        return roots;
    }

private:
    Lexer FLex;
    Token FTok;

    void Advance() { FTok = FLex.Next(); }

    bool IsChar(char16_t c) const { return FTok.type == Tok::Char && FTok.ch == QChar(c); }
    bool IsSymbol(const char* word) const
    {
        const QLatin1String w(word);
        // The length is compared first, so only a whole keyword matches, in any case.
        return FTok.type == Tok::Symbol && FTok.text.size() == w.size()
            && FTok.text.compare(w, Qt::CaseInsensitive) == 0;
    }
    bool AtObjectStart() const { return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline"); }

    [[noreturn]] void Expected(const QString& what) const
    {
        // At the end of the text the message says so, followed by what was expected.
        if (FTok.type == Tok::Eof)
            Fail(QStringLiteral("Unexpected end of file, %1 expected").arg(what), FTok.line);
        Fail(QStringLiteral("%1 expected").arg(what), FTok.line);
    }

    void ExpectChar(char16_t c)
    {
        if (!IsChar(c))
            Expected(QStringLiteral("'%1'").arg(QChar(c)));
        Advance();
    }

    QString ExpectSymbol()
    {
        if (FTok.type != Tok::Symbol)
            Expected(QStringLiteral("Identifier"));
        QString s = FTok.text;
        Advance();
        return s;
    }

    // A name made of identifiers joined by dots (blanks allowed around them).
    QString ExpectDottedName()
    {
        QString name = ExpectSymbol();
        while (IsChar(u'.')) {
            Advance();
            name += u'.';
            name += ExpectSymbol();
        }
        return name;
    }

    void CheckDepth(int depth) const
    {
        // Depth grows by one per nested object, per property value, and per list item or
        // collection property, so deep values and deep objects share one limit.
        if (depth > kMaxNesting)
            Fail(QStringLiteral("Nesting too deep"), FTok.line);
    }

    int64_t ExpectBracketInteger()
    {
        ExpectChar(u'[');
        if (FTok.type != Tok::Integer)
            Expected(QStringLiteral("Number"));
        const int64_t v = FTok.integer;
        Advance();
        ExpectChar(u']');
        return v;
    }

    ObjectNode ParseObject(int depth)
    {
        CheckDepth(depth);
        ObjectNode node;
        node.line = FTok.line;
        // The header is "object Name: Class [n]", or "object Class" without a name. "inherited"
        // and "inline" take the same form.
        if (IsSymbol("object"))
            node.kind = ObjectKind::Object;
        else if (IsSymbol("inherited"))
            node.kind = ObjectKind::Inherited;
        else if (IsSymbol("inline"))
            node.kind = ObjectKind::Inline;
        else
            Expected(QStringLiteral("'object'"));
        Advance();
        const QString first = ExpectSymbol();
        if (IsChar(u':')) {
            Advance();
            node.name = first;
            node.className = ExpectSymbol();
        } else {
            node.className = first;
        }
        if (IsChar(u'[')) {
            const int line = FTok.line;
            const int64_t pos = ExpectBracketInteger();
            // The position must lie between 0 and INT_MAX, since it is stored as an int.
            if (pos < 0 || pos > std::numeric_limits<int>::max())
                Fail(QStringLiteral("Number out of range"), line);
            node.position = int(pos);
        }
        // Properties come first. Once a child object begins, a later property falls through to the
        // child loop and raises "'end' expected".
        while (!IsSymbol("end") && !AtObjectStart()) {
            if (FTok.type != Tok::Symbol)
                Expected(QStringLiteral("'end'"));
            node.properties.push_back(ParseProperty(depth));
        }
        while (!IsSymbol("end")) {
            if (!AtObjectStart())
                Expected(QStringLiteral("'end'"));
            node.children.push_back(ParseObject(depth + 1));
        }
        // This consumes the object's "end".
        Advance();
        return node;
    }

    Property ParseProperty(int depth)
    {
        Property p;
        p.line = FTok.line;
        p.name = ExpectDottedName();
        ExpectChar(u'=');
        p.value = ParseValue(depth + 1);
        return p;
    }

    Value ParseValue(int depth)
    {
        CheckDepth(depth);
        const int line = FTok.line;
        Value v;
        switch (FTok.type) {
        case Tok::Symbol:
            v = Value::MakeIdent(ExpectDottedName());
            break;
        case Tok::String: {
            QString s = FTok.text;
            Advance();
            // Strings joined by '+' form one value: 'ab' + 'cd' gives "abcd". A '+' must be
            // followed by another string.
            while (IsChar(u'+')) {
                Advance();
                if (FTok.type != Tok::String)
                    Expected(QStringLiteral("String"));
                s += FTok.text;
                Advance();
            }
            v = Value::MakeString(s);
            break;
        }
        case Tok::Integer:
            v = Value::MakeInteger(FTok.integer);
            Advance();
            break;
        case Tok::Float:
            v = FloatValue(FTok);
            Advance();
            break;
        case Tok::Char:
            switch (FTok.ch.unicode()) {
            case u'[':
                v = ParseSet();
                break;
            case u'(':
                v = ParseList(depth);
                break;
            case u'{':
                // The '{' was already consumed as the lookahead Char, so ReadBinary starts just
                // after it. Advance then fetches the token after '}'.
                v = Value::MakeBinary(FLex.ReadBinary());
                Advance();
                break;
            case u'<':
                v = ParseCollection(depth);
                break;
            default:
                // Any other character, such as ')' or '=', cannot start a value.
                Fail(QStringLiteral("Invalid property value"), line);
            }
            break;
        case Tok::Eof:
            Expected(QStringLiteral("Value"));
        }
        v.line = line;
        return v;
    }

    static Value FloatValue(const Token& t)
    {
        switch (t.suffix.unicode()) {
        case u's':
            return Value::MakeFloat(ValueKind::Single, t.number);
        case u'd':
            return Value::MakeFloat(ValueKind::Date, t.number);
        case u'c': {
            // The text holds the amount times 10000.
            if (t.exactIntegral)
                return Value::MakeCurrency(t.integer);
            // Rounding uses the current rounding mode, by default to nearest with ties to even:
            // 1.5c gives 2, 12.5c gives 12. Magnitudes at or beyond about 9.22E18 would not fit
            // int64 and are rejected.
            const double scaled = std::nearbyint(t.number);
            if (!(std::fabs(scaled) < 9.2233720368547758e18))
                Fail(QStringLiteral("Number out of range"), t.line);
            return Value::MakeCurrency(int64_t(scaled));
        }
        default:
            return Value::MakeFloat(ValueKind::Float, t.extended);
        }
    }

    Value ParseSet()
    {
        Value v = Value::MakeKind(ValueKind::Set);
        Advance();   // '['
        if (!IsChar(u']')) {
            while (true) {
                // Elements are identifiers or integers separated by commas, and "[]" is an empty
                // set. Integers are stored as decimal text, so $10 is kept as "16".
                if (FTok.type == Tok::Symbol)
                    v.names.append(FTok.text);
                else if (FTok.type == Tok::Integer)
                    v.names.append(QString::number(FTok.integer));
                else
                    Expected(QStringLiteral("Identifier"));
                Advance();
                if (IsChar(u']'))
                    break;
                ExpectChar(u',');
            }
        }
        Advance();   // ']'
        return v;
    }

    Value ParseList(int depth)
    {
        Value v = Value::MakeKind(ValueKind::List);
        Advance();   // '('
        // List items follow each other without separators; reaching the end of the text before ')'
        // is an error.
        while (!IsChar(u')')) {
            if (FTok.type == Tok::Eof)
                Expected(QStringLiteral("')'"));
            v.items.push_back(ParseValue(depth + 1));
        }
        Advance();
        return v;
    }

    Value ParseCollection(int depth)
    {
        Value v = Value::MakeKind(ValueKind::Collection);
        Advance();   // '<'
        while (!IsChar(u'>')) {
            if (!IsSymbol("item"))
                Expected(QStringLiteral("'item'"));
            CollectionItem item;
            item.line = FTok.line;
            Advance();
            // The [order] after "item" is optional. The item's properties run until its "end", and
            // items repeat until '>'.
            if (IsChar(u'['))
                item.order = ExpectBracketInteger();
            while (!IsSymbol("end")) {
                if (FTok.type != Tok::Symbol)
                    Expected(QStringLiteral("'end'"));
                item.properties.push_back(ParseProperty(depth + 1));
            }
            Advance();
            v.collection.push_back(std::move(item));
        }
        Advance();
        return v;
    }
};

} // namespace

ObjectNode ParseComponentText(const QString& text)
{
    Parser parser(text);
    // Raises EParserError unless the text holds exactly one root object.
    return parser.ParseDocument();
}

std::vector<ObjectNode> ParseComponentTexts(const QString& text)
{
    Parser parser(text);
    // Reads several root objects from one text, for example several pasted objects.
    return parser.ParseDocuments();
}

} // namespace lm::ctext
