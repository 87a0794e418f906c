#include "data/connections/QueryGuard.h"

#include "platform/core/Exceptions.h"

#include <initializer_list>
#include <vector>

const char* const NotAQueryMessage = "Only SELECT can be used in OpenQuery";
const char* const SeveralStatementsMessage = "Only one SQL statement can be run at a time";

namespace {

struct TLexRules
{
    bool BackslashEscapes = false;     // in '...'
    bool DoubleQuoteEscapes = false;   // backslashes in "..."
    bool NestedComments = false;       // /* /* */ */
    bool HashComments = false;         // # to the end of the line
    bool DashCommentNeedsBlank = false; // "--" is a comment only before a blank
    bool ExecutableComments = false;   // /*! ... */ and /*M! ... */ hold code
    bool Backticks = false;            // `name`
    bool Brackets = false;             // [name]
    bool DollarQuotes = false;         // $tag$ text $tag$
    bool EscapeStrings = false;        // E'...' with backslash escapes
    bool QQuotes = false;              // q'[...]', q'!...!'
    bool AtNames = false;              // @var and #temp are names
    bool NonAsciiNames = false;        // any non-ASCII character is a name's; only ASCII blanks are blanks
};

TLexRules RulesOf(TSqlDialect dialect)
{
    TLexRules r;
    switch (dialect) {
    case TSqlDialect::SQLite:
        r.Backticks = r.Brackets = true;
        break;
    case TSqlDialect::PostgreSQL:
        r.NestedComments = r.DollarQuotes = r.EscapeStrings = r.NonAsciiNames = true;
        break;
    case TSqlDialect::MySQL:
        r.BackslashEscapes = r.DoubleQuoteEscapes = r.HashComments = r.DashCommentNeedsBlank = true;
        r.ExecutableComments = r.Backticks = true;
        r.NonAsciiNames = true;
        break;
    case TSqlDialect::Firebird:
    case TSqlDialect::Oracle:
        r.QQuotes = true;
        break;
    case TSqlDialect::TransactSQL:
        r.NestedComments = r.Brackets = r.AtNames = true;
        break;
    case TSqlDialect::Standard:
    case TSqlDialect::AnyOf:
        break;
    }
    return r;
}

// Every reading of a dialect that a server's settings may choose: MySQL's
// sql_mode may take backslashes for plain characters (NO_BACKSLASH_ESCAPES)
// or double quotes for names (ANSI_QUOTES), and a code comment for a newer
// version is a plain comment; PostgreSQL may read backslashes in plain
// strings (standard_conforming_strings off). The first is the usual one.
std::vector<TLexRules> ReadingsOf(TSqlDialect dialect)
{
    const TLexRules usual = RulesOf(dialect);
    std::vector<TLexRules> readings{usual};
    if (dialect == TSqlDialect::MySQL) {
        for (int variant = 1; variant < 8; ++variant) {
            TLexRules r = usual;
            r.BackslashEscapes = !(variant & 1);
            r.DoubleQuoteEscapes = !(variant & 2);
            r.ExecutableComments = !(variant & 4);
            readings.push_back(r);
        }
    } else if (dialect == TSqlDialect::PostgreSQL) {
        TLexRules r = usual;
        r.BackslashEscapes = true;
        readings.push_back(r);
    }
    return readings;
}

struct TToken
{
    enum TKind : uint8_t {
        Word,
        Semicolon,
        Open,
        Close,
        Comma,
        Dot,
        Colon,
        Opaque,   // a string or a quoted name
        Marker,   // the start or end of a comment whose content is code
        Other,
    } Kind;
    qsizetype Start;
    qsizetype End;
    QString Upper;   // words only
};

bool IsAsciiBlankOrControl(QChar c)
{
    return c.unicode() <= u' ' || c.unicode() == 0x7f;
}

bool IsBlankOrControl(QChar c, const TLexRules& rules)
{
    return IsAsciiBlankOrControl(c) || (!rules.NonAsciiNames && c.isSpace());
}

bool IsWordStart(QChar c, const TLexRules& rules)
{
    return c.isLetterOrNumber() || c == u'_' || (rules.AtNames && (c == u'@' || c == u'#'))
        || (rules.NonAsciiNames && c.unicode() >= 0x80);
}

bool IsWordChar(QChar c, const TLexRules& rules)
{
    return IsWordStart(c, rules) || c == u'$';
}

// A dollar quote's tag: ASCII letters, "_", any non-ASCII character, and
// digits after the first.
bool IsTagStart(QChar c)
{
    return (c.unicode() < 0x80 && c.isLetter()) || c == u'_' || c.unicode() >= 0x80;
}

bool IsTagChar(QChar c)
{
    return IsTagStart(c) || (c.unicode() < 0x80 && c.isDigit());
}

class TLexer
{
public:
    TLexer(const QString& text, const TLexRules& rules) : s(text), n(text.size()), r(rules) {}

    std::vector<TToken> Tokens()
    {
        while (i < n) {
            const QChar c = s[i];
            if (IsBlankOrControl(c, r)) {
                ++i;
            } else if (IsLineComment()) {
                while (i < n && s[i] != u'\n' && s[i] != u'\r')
                    ++i;
            } else if (c == u'/' && At(i + 1) == u'*') {
                BlockComment();
            } else if (inCode && c == u'*' && At(i + 1) == u'/') {
                inCode = false;
                Add(TToken::Marker, i, i + 2);
                i += 2;
            } else if (c == u'\\' && At(i + 1) == u'N') {
                // MySQL's NULL: the word after it stands on its own.
                Add(TToken::Other, i, i + 2);
                i += 2;
            } else if (c == u'\'' || c == u'"') {
                Quoted(c, c, c == u'"' ? r.DoubleQuoteEscapes : r.BackslashEscapes);
            } else if ((c == u'`' && r.Backticks) || (c == u'[' && r.Brackets)) {
                Quoted(c, c == u'[' ? QChar(u']') : c, false);
            } else if (c == u'$' && r.DollarQuotes && !PrecededByWord() && DollarQuote()) {
            } else if (IsWordStart(c, r)) {
                WordOrPrefixedString();
            } else {
                Punctuation(c);
            }
        }
        return std::move(tokens);
    }

private:
    const QString& s;
    const qsizetype n;
    const TLexRules& r;
    qsizetype i = 0;
    bool inCode = false;   // inside an executable comment
    std::vector<TToken> tokens;

    QChar At(qsizetype k) const { return k < n ? s[k] : QChar(); }
    void Add(TToken::TKind kind, qsizetype start, qsizetype end, QString upper = {})
    {
        tokens.push_back({kind, start, end, std::move(upper)});
    }
    bool PrecededByWord() const { return i > 0 && IsWordChar(s[i - 1], r); }

    bool IsLineComment() const
    {
        if (s[i] == u'#' && r.HashComments)
            return true;
        if (s[i] != u'-' || At(i + 1) != u'-')
            return false;
        // MariaDB wants an ASCII blank or control character after "--".
        return !r.DashCommentNeedsBlank || i + 2 >= n || IsAsciiBlankOrControl(s[i + 2]);
    }

    void BlockComment()
    {
        // Also inside one: the database runs a code comment in a code
        // comment as code.
        if (r.ExecutableComments) {
            qsizetype k = i + 2;
            if (At(k) == u'M')
                ++k;
            if (At(k) == u'!') {
                // The database runs what this comment holds. Its version has
                // five or six digits; digits after the fifth are read as a
                // number, which is what a server of five would see.
                const qsizetype start = i;
                i = k + 1;
                for (int digits = 0; digits < 5 && i < n && s[i].unicode() < 0x80 && s[i].isDigit(); ++digits)
                    ++i;
                inCode = true;
                Add(TToken::Marker, start, i);
                return;
            }
        }
        int depth = 1;
        i += 2;
        while (i < n && depth > 0) {
            if (s[i] == u'*' && At(i + 1) == u'/') {
                --depth;
                i += 2;
            } else if (r.NestedComments && s[i] == u'/' && At(i + 1) == u'*') {
                ++depth;
                i += 2;
            } else {
                ++i;
            }
        }
    }

    // A quoted text from i (the opening character); a doubled closing
    // character stays inside. It runs to the end of the text when it never
    // closes.
    void Quoted(QChar open, QChar close, bool backslash)
    {
        const qsizetype start = i;
        for (++i; i < n; ++i) {
            if (backslash && s[i] == u'\\') {
                ++i;
                continue;
            }
            if (s[i] == close) {
                if (At(i + 1) == close) {
                    ++i;
                    continue;
                }
                ++i;
                Add(TToken::Opaque, start, i);
                return;
            }
        }
        Add(TToken::Opaque, start, n);
    }

    bool DollarQuote()
    {
        qsizetype j = i + 1;
        if (j < n && IsTagStart(s[j]))
            while (j < n && IsTagChar(s[j]))
                ++j;
        if (At(j) != u'$')
            return false;
        const QString tag = s.mid(i, j + 1 - i);
        const qsizetype end = s.indexOf(tag, j + 1);
        const qsizetype start = i;
        i = end < 0 ? n : end + tag.size();
        Add(TToken::Opaque, start, i);
        return true;
    }

    void WordOrPrefixedString()
    {
        const qsizetype start = i;
        while (i < n && IsWordChar(s[i], r))
            ++i;
        const QString word = s.mid(start, i - start).toUpper();
        if (At(i) == u'\'') {
            if (r.EscapeStrings && word == QLatin1String("E")) {
                Quoted(u'\'', u'\'', true);
                tokens.back().Start = start;
                return;
            }
            if (r.QQuotes && (word == QLatin1String("Q") || word == QLatin1String("NQ")) && i + 1 < n) {
                QQuoted(start);
                return;
            }
        }
        Add(TToken::Word, start, i, word);
    }

    // q'X...X' where X is any character, or a bracket closed by its pair.
    void QQuoted(qsizetype start)
    {
        const QChar open = s[i + 1];
        const QChar close = open == u'[' ? QChar(u']')
            : open == u'{'               ? QChar(u'}')
            : open == u'('               ? QChar(u')')
            : open == u'<'               ? QChar(u'>')
                                         : open;
        qsizetype k = i + 2;
        while (k < n && !(s[k] == close && At(k + 1) == u'\''))
            ++k;
        i = k < n ? k + 2 : n;
        Add(TToken::Opaque, start, i);
    }

    void Punctuation(QChar c)
    {
        TToken::TKind kind = TToken::Other;
        switch (c.unicode()) {
        case u';': kind = TToken::Semicolon; break;
        case u'(': kind = TToken::Open; break;
        case u')': kind = TToken::Close; break;
        case u',': kind = TToken::Comma; break;
        case u'.': kind = TToken::Dot; break;
        case u':': kind = TToken::Colon; break;
        default: break;
        }
        Add(kind, i, i + 1);
        ++i;
    }
};

bool IsOneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

bool IsQueryStart(const QString& word)
{
    return IsOneOf(word, {"SELECT", "WITH", "VALUES", "TABLE", "SHOW", "DESCRIBE", "DESC"});
}

// The words that start a statement of SQL Server's batches, which need no
// separator between statements; all are reserved, so none is a name.
bool IsTransactSqlStatementWord(const QString& word)
{
    return IsOneOf(word, {"INSERT",    "UPDATE",   "DELETE",     "MERGE",    "DROP",     "CREATE",    "ALTER",
                          "TRUNCATE",  "EXEC",     "EXECUTE",    "DECLARE",  "SET",      "GRANT",     "REVOKE",
                          "DENY",      "BEGIN",    "COMMIT",     "ROLLBACK", "SAVE",     "USE",       "BACKUP",
                          "RESTORE",   "DBCC",     "KILL",       "SHUTDOWN", "RECONFIGURE", "BULK",  "WAITFOR",
                          "WHILE",     "IF",       "GOTO",       "RETURN",   "PRINT",    "RAISERROR", "WRITETEXT",
                          "UPDATETEXT", "READTEXT", "OPEN",      "CLOSE",    "FETCH",    "DEALLOCATE", "CHECKPOINT",
                          "SETUSER",   "DUMP",     "LOAD"});
}

class TChecker
{
public:
    TChecker(const QString& text, TSqlDialect dialect, const TLexRules& rules)
        : s(text), d(dialect), t(TLexer(text, rules).Tokens())
    {
    }
    TChecker(const QString& text, TSqlDialect dialect) : TChecker(text, dialect, RulesOf(dialect)) {}

    TQueryCheck Check()
    {
        // The statements between semicolons; empty ones count for nothing.
        size_t first = 0;
        while (first < t.size() && (t[first].Kind == TToken::Semicolon || t[first].Kind == TToken::Marker))
            ++first;
        if (first == t.size())
            return {};
        size_t end = first;
        while (end < t.size() && t[end].Kind != TToken::Semicolon)
            ++end;
        if (!CheckQuery(first, end))
            return Refusal;
        for (size_t k = end; k < t.size(); ++k)
            if (t[k].Kind != TToken::Semicolon && t[k].Kind != TToken::Marker)
                return Refuse(TStatementCheck::SeveralStatements, k);
        TQueryCheck result;
        const qsizetype from = first > 0 ? t[first - 1].End : 0;
        result.Statement = s.mid(from, t[end - 1].End - from);
        return result;
    }

    // Only words that write or last, in every statement the text holds.
    TQueryCheck CheckEveryStatementsWords()
    {
        for (size_t begin = 0; begin < t.size();) {
            size_t end = begin;
            while (end < t.size() && t[end].Kind != TToken::Semicolon)
                ++end;
            if (begin < end && !CheckWords(begin, end))
                return Refusal;
            begin = end + 1;
        }
        return {};
    }

    // For a statement of any kind: only a second statement is refused.
    TQueryCheck CheckOneStatement()
    {
        size_t first = 0;
        while (first < t.size() && t[first].Kind == TToken::Semicolon)
            ++first;
        size_t end = first;
        while (end < t.size() && t[end].Kind != TToken::Semicolon)
            ++end;
        for (size_t k = end; k < t.size(); ++k)
            if (t[k].Kind != TToken::Semicolon && t[k].Kind != TToken::Marker)
                return Refuse(TStatementCheck::SeveralStatements, k);
        TQueryCheck result;
        if (first < end) {
            const qsizetype from = first > 0 ? t[first - 1].End : 0;
            result.Statement = s.mid(from, t[end - 1].End - from);
        }
        return result;
    }

private:
    const QString& s;
    const TSqlDialect d;
    const std::vector<TToken> t;
    TQueryCheck Refusal;

    TQueryCheck Refuse(TStatementCheck result, size_t k)
    {
        Refusal.Result = result;
        Refusal.Word = s.mid(t[k].Start, std::min<qsizetype>(t[k].End - t[k].Start, 40));
        Refusal.Line = 1;
        qsizetype lineStart = 0;
        for (qsizetype p = 0; p < t[k].Start; ++p)
            if (s[p] == u'\n') {
                ++Refusal.Line;
                lineStart = p + 1;
            }
        Refusal.Column = int(t[k].Start - lineStart) + 1;
        return Refusal;
    }

    bool NotAQuery(size_t k)
    {
        Refuse(TStatementCheck::NotAQuery, k);
        return false;
    }

    size_t Skip(size_t k, size_t end, bool brackets) const
    {
        while (k < end && (t[k].Kind == TToken::Marker || (brackets && t[k].Kind == TToken::Open)))
            ++k;
        return k;
    }

    bool IsWord(size_t k, size_t end, const char* word) const
    {
        return k < end && t[k].Kind == TToken::Word && t[k].Upper == QLatin1String(word);
    }

    // The index after the bracket that closes the one at k (end when none).
    size_t AfterClose(size_t k, size_t end) const
    {
        int depth = 0;
        for (; k < end; ++k) {
            if (t[k].Kind == TToken::Open)
                ++depth;
            else if (t[k].Kind == TToken::Close && --depth == 0)
                return k + 1;
        }
        return end;
    }

    bool CheckQuery(size_t begin, size_t end)
    {
        const size_t k = Skip(begin, end, true);
        if (k == end)
            return true;
        if (t[k].Kind != TToken::Word || !IsQueryStart(t[k].Upper))
            return NotAQuery(k);
        if (t[k].Upper == QLatin1String("WITH") && !CheckWith(k + 1, end))
            return false;
        return CheckWords(begin, end);
    }

    // WITH [RECURSIVE] name [(columns)] AS [NOT] [MATERIALIZED] (body), ...
    // main: every body and the main statement must start as queries. A text
    // that does not follow this form is left for the database to refuse.
    bool CheckWith(size_t k, size_t end)
    {
        k = Skip(k, end, false);
        if (IsWord(k, end, "RECURSIVE"))
            ++k;
        for (;;) {
            k = Skip(k, end, false);
            if (k >= end)
                return true;
            ++k;   // the name
            if (k < end && t[k].Kind == TToken::Open)
                k = AfterClose(k, end);
            if (!IsWord(k, end, "AS"))
                return true;
            ++k;
            if (IsWord(k, end, "NOT"))
                ++k;
            if (IsWord(k, end, "MATERIALIZED"))
                ++k;
            if (k >= end || t[k].Kind != TToken::Open)
                return true;
            const size_t close = AfterClose(k, end);
            const size_t body = Skip(k + 1, close, true);
            if (body < close && t[body].Kind != TToken::Close) {
                if (t[body].Kind != TToken::Word || !IsQueryStart(t[body].Upper))
                    return NotAQuery(body);
                if (t[body].Upper == QLatin1String("WITH") && !CheckWith(body + 1, close))
                    return false;
            }
            // What follows the body: the next part, or the main statement
            // (clauses such as SEARCH and CYCLE may come between).
            for (k = close; k < end; ++k) {
                if (t[k].Kind == TToken::Comma)
                    break;
                if (t[k].Kind == TToken::Open) {
                    const size_t main = Skip(k, end, true);
                    if (main < end && t[main].Kind == TToken::Word && !IsQueryStart(t[main].Upper))
                        return NotAQuery(main);
                    return true;
                }
                if (t[k].Kind == TToken::Word
                    && (IsQueryStart(t[k].Upper)
                        || IsOneOf(t[k].Upper, {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE", "UPSERT"}))) {
                    return IsQueryStart(t[k].Upper) || NotAQuery(k);
                }
            }
            if (k >= end)
                return true;
            ++k;   // the comma
        }
    }

    // What a word that begins with a digit holds after its number: the
    // digits, then an exponent (e, and digits; its sign and digits may stand
    // as words of their own). The word itself when it is a name.
    static QString AfterNumber(const QString& word)
    {
        if (word.isEmpty() || !word.front().isDigit() || word.front().unicode() >= 0x80)
            return word;
        qsizetype k = 0;
        const auto digits = [&] {
            while (k < word.size() && word[k].unicode() < 0x80 && word[k].isDigit())
                ++k;
        };
        digits();
        if (k < word.size() && word[k] == u'E') {
            const qsizetype mark = ++k;
            digits();
            if (k == mark && k < word.size())
                k = mark - 1;   // "1E" followed by letters: the E starts the rest
        }
        return word.mid(k);
    }

    static bool IsNumber(const QString& word) { return AfterNumber(word).isEmpty(); }

    // A dot after a name, not the one of a number ("1." is a number, and
    // what follows it a word of its own).
    bool IsQualifyingDot(size_t k, size_t begin) const
    {
        if (t[k].Kind != TToken::Dot || k == begin)
            return false;
        const TToken& before = t[k - 1];
        // ".5" after a blank is a number.
        if (before.End != t[k].Start)
            return false;
        if (before.Kind == TToken::Word)
            return !IsNumber(before.Upper);
        return before.Kind == TToken::Opaque || before.Kind == TToken::Close;
    }

    // A quoted name as the server reads it: a doubled quote stands for one,
    // and PostgreSQL's U&"..." names have their escapes decoded (\XXXX,
    // \+XXXXXX, or after the character a UESCAPE clause names). Next moves
    // past that clause.
    QStringList QuotedNames(size_t k, size_t end, size_t& next) const
    {
        const qsizetype start = t[k].Start;
        const QChar quote = s[start];
        QString body = s.mid(start + 1, std::max<qsizetype>(0, t[k].End - start - 2));
        body.replace(QString(2, quote), QString(quote));
        const bool unicode = d == TSqlDialect::PostgreSQL && quote == u'"' && start >= 2 && s[start - 1] == u'&'
            && (s[start - 2] == u'U' || s[start - 2] == u'u');
        if (!unicode)
            return {body};
        // The escape UESCAPE names may be written as any string constant
        // (E'!', $$!$$, strings continued over lines): every character of
        // the name that can be an escape is tried.
        QString escapes = QStringLiteral("\\");
        if (next < end && t[next].Kind == TToken::Word && t[next].Upper == QLatin1String("UESCAPE")) {
            next = Skip(next + 1, end, false);
            while (next < end && (t[next].Kind == TToken::Opaque || (t[next].Kind == TToken::Word && t[next].Upper == u'E')))
                next = Skip(next + 1, end, false);
            for (QChar c : body)
                if (!escapes.contains(c) && !c.isSpace() && !IsHexDigit(c) && c != u'+' && c != u'\'' && c != u'"')
                    escapes += c;
        }
        QStringList names;
        for (QChar escape : escapes)
            names << Unescaped(body, escape);
        return names;
    }

    static bool IsHexDigit(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    static QString Unescaped(const QString& body, QChar escape)
    {
        QString name;
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] != escape || i + 1 >= body.size()) {
                name += body[i];
                continue;
            }
            if (body[i + 1] == escape) {
                name += escape;
                ++i;
                continue;
            }
            const bool wide = body[i + 1] == u'+';
            const qsizetype digits = wide ? 6 : 4;
            bool ok = false;
            const uint code = body.mid(i + 1 + (wide ? 1 : 0), digits).toUInt(&ok, 16);
            if (!ok || code > 0x10FFFF) {
                name += body[i];
                continue;
            }
            const char32_t c = code;
            name += QString::fromUcs4(&c, 1);
            i += digits + (wide ? 1 : 0);
        }
        return name;
    }

    // Functions whose effect outlives the rolled-back read. PostgreSQL's:
    // files on the server, replication slots, the write-ahead log,
    // statistics and settings, other sessions, session locks, other
    // databases, or a query given as text, which this check never sees.
    // MySQL's: a user lock, held as long as the session. Only a login
    // without the rights stops them all; this names the usual ones early,
    // called plainly, quoted or schema-qualified.
    bool IsLastingCall(size_t k, size_t end) const
    {
        if (d != TSqlDialect::PostgreSQL && d != TSqlDialect::MySQL)
            return false;
        size_t next = Skip(k + 1, end, false);
        QStringList names{t[k].Upper};
        if (t[k].Kind == TToken::Opaque && (s[t[k].Start] == u'"' || s[t[k].Start] == u'`'))
            names = QuotedNames(k, end, next);
        if (next >= end || t[next].Kind != TToken::Open)
            return false;
        for (const QString& name : names)
            if (IsLastingName(name.toUpper()))
                return true;
        return false;
    }

    bool IsLastingName(const QString& name) const
    {
        if (d == TSqlDialect::MySQL)
            return name == QLatin1String("GET_LOCK");
        // dblink's functions reach another session, adminpack's change
        // files, replication origins and statistics resets outlive the read.
        for (const char* family : {"DBLINK", "PG_FILE_", "PG_REPLICATION_ORIGIN_", "PG_STAT_RESET",
                                   "PG_LOGICAL_SLOT_", "PG_STAT_STATEMENTS_RESET"})
            if (name.startsWith(QLatin1String(family)))
                return true;
        return IsOneOf(name, {"PG_DROP_REPLICATION_SLOT", "PG_REPLICATION_SLOT_ADVANCE", "PG_PROMOTE",
                              "PG_SWITCH_XLOG", "PG_START_BACKUP", "PG_BACKUP_START", "PG_STOP_BACKUP",
                              "PG_BACKUP_STOP", "TS_STAT", "TS_REWRITE", "CURSOR_TO_XML", "CURSOR_TO_XMLSCHEMA",
                              "LO_EXPORT", "PG_CREATE_PHYSICAL_REPLICATION_SLOT", "PG_CREATE_LOGICAL_REPLICATION_SLOT",
                              "PG_COPY_PHYSICAL_REPLICATION_SLOT", "PG_COPY_LOGICAL_REPLICATION_SLOT",
                              "PG_TERMINATE_BACKEND", "PG_CANCEL_BACKEND", "PG_LOGICAL_EMIT_MESSAGE", "QUERY_TO_XML",
                              "QUERY_TO_XMLSCHEMA", "QUERY_TO_XML_AND_XMLSCHEMA", "PG_ADVISORY_LOCK",
                              "PG_ADVISORY_LOCK_SHARED", "PG_TRY_ADVISORY_LOCK", "PG_TRY_ADVISORY_LOCK_SHARED",
                              "PG_SWITCH_WAL", "PG_CREATE_RESTORE_POINT", "PG_RELOAD_CONF", "PG_ROTATE_LOGFILE"});
    }

    // The words that make a query write, where the dialect reserves them.
    bool CheckWords(size_t begin, size_t end)
    {
        for (size_t k = begin; k < end; ++k) {
            if ((t[k].Kind == TToken::Opaque || t[k].Kind == TToken::Word) && IsLastingCall(k, end))
                return NotAQuery(k);
            if (t[k].Kind != TToken::Word)
                continue;
            // A variable's or a name's own word ("@into", "$into").
            if (k > begin && t[k - 1].Kind == TToken::Other && t[k - 1].End == t[k].Start
                && (s[t[k - 1].Start] == u'@' || s[t[k - 1].Start] == u'$'))
                continue;
            // A number ends where the server's reading of it ends: "1e1into",
            // "1.5into" and "1.e1into" are a number and INTO.
            const bool fraction = k > begin && t[k - 1].Kind == TToken::Dot && t[k - 1].End == t[k].Start;
            const QString w = fraction ? AfterNumber(u'0' + t[k].Upper) : AfterNumber(t[k].Upper);
            if (w.isEmpty())
                continue;
            // A parameter (:name) or a qualified name (t.name) is no keyword.
            if (k > begin && (t[k - 1].Kind == TToken::Colon || IsQualifyingDot(k - 1, begin)))
                continue;
            switch (d) {
            case TSqlDialect::PostgreSQL:
            case TSqlDialect::MySQL:
                if (w == QLatin1String("INTO"))
                    return NotAQuery(k);
                break;
            case TSqlDialect::TransactSQL:
                // OFFSET n ROWS FETCH NEXT n ROWS ONLY pages a query.
                if (w == QLatin1String("FETCH") && k > begin && t[k - 1].Kind == TToken::Word
                    && (t[k - 1].Upper == QLatin1String("ROWS") || t[k - 1].Upper == QLatin1String("ROW")))
                    break;
                if (w == QLatin1String("INTO") || IsTransactSqlStatementWord(w))
                    return NotAQuery(k);
                break;
            case TSqlDialect::Firebird: {
                // Generators step outside every transaction.
                const size_t next = Skip(k + 1, end, false);
                if (w == QLatin1String("GEN_ID") && next < end && t[next].Kind == TToken::Open)
                    return NotAQuery(k);
                if (w == QLatin1String("NEXT") && IsWord(next, end, "VALUE") && IsWord(Skip(next + 1, end, false), end, "FOR"))
                    return NotAQuery(k);
                break;
            }
            default: break;
            }
        }
        return true;
    }
};

QString CheckMessage(const TQueryCheck& check)
{
    const QString where = QStringLiteral(" at line %1, column %2").arg(check.Line).arg(check.Column);
    switch (check.Result) {
    case TStatementCheck::Query: return {};
    case TStatementCheck::NotAQuery:
        return QString::fromLatin1(NotAQueryMessage) + QStringLiteral(": \"") + check.Word + u'"' + where;
    case TStatementCheck::SeveralStatements:
        return QString::fromLatin1(SeveralStatementsMessage) + QStringLiteral(": a second statement begins with \"")
            + check.Word + u'"' + where;
    }
    return {};
}

} // namespace

QString TQueryCheck::Message() const
{
    return CheckMessage(*this);
}

// The dialects a text is read in: for a database not known, every one.
static std::vector<TSqlDialect> DialectsToRead(TSqlDialect dialect)
{
    if (dialect != TSqlDialect::AnyOf)
        return {dialect};
    return {TSqlDialect::SQLite,      TSqlDialect::PostgreSQL, TSqlDialect::MySQL, TSqlDialect::Firebird,
            TSqlDialect::TransactSQL, TSqlDialect::Oracle};
}

TQueryCheck CheckStatementText(const QString& sql, TSqlDialect dialect)
{
    // The usual reading must accept the text (for a database not known, that
    // of every dialect); the text sent is the one it finds. The readings a
    // server's settings may choose must find no word that writes or lasts,
    // in whatever statements they see.
    const std::vector<TSqlDialect> dialects = DialectsToRead(dialect);
    TQueryCheck usual;
    for (TSqlDialect reading : dialects) {
        usual = TChecker(sql, reading).Check();
        if (usual.Result != TStatementCheck::Query)
            return usual;
    }
    for (TSqlDialect reading : dialects) {
        const std::vector<TLexRules> readings = ReadingsOf(reading);
        for (size_t other = 1; other < readings.size(); ++other) {
            TQueryCheck check = TChecker(sql, reading, readings[other]).CheckEveryStatementsWords();
            if (check.Result != TStatementCheck::Query)
                return check;
        }
    }
    return dialect == TSqlDialect::AnyOf ? TChecker(sql, TSqlDialect::Standard).Check() : usual;
}

QString RequireSingleQuery(const QString& sql, TSqlDialect dialect)
{
    const TQueryCheck check = CheckStatementText(sql, dialect);
    if (check.Result != TStatementCheck::Query)
        throw Exception(check.Message());
    return check.Statement;
}

QString RequireSingleStatement(const QString& sql, TSqlDialect dialect)
{
    for (TSqlDialect reading : DialectsToRead(dialect)) {
        const TQueryCheck check = TChecker(sql, reading).CheckOneStatement();
        if (check.Result != TStatementCheck::Query)
            throw Exception(check.Message());
    }
    return TChecker(sql, dialect == TSqlDialect::AnyOf ? TSqlDialect::Standard : dialect).CheckOneStatement().Statement;
}
