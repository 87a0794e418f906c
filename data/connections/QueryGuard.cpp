#include "data/connections/QueryGuard.h"

#include "platform/core/Exceptions.h"

#include <vector>

const char* const NotAQueryMessage = "Only SELECT can be used in OpenQuery";
const char* const SeveralStatementsMessage = "Only one SQL statement can be run at a time";

namespace {

// How one dialect reads a text; every combination is tried.
enum TDialectFlag : unsigned {
    dfBackslash = 1,       // backslash escapes inside quotes
    dfNestedComments = 2,  // /* /* */ */
    dfMySqlComments = 4,   // "#" comments, "-- " only before a blank, /*! code */
    dfBackticks = 8,       // `name`
    dfDollarQuotes = 16,   // $tag$ text $tag$ and E'...' strings
    dfBrackets = 32,       // [name]
};
constexpr unsigned DialectCount = 64;

struct TGuardToken
{
    enum TokenKind : uint8_t { Word, Semicolon, Open, Other } Kind;
    QString Text;   // upper case, for words
};

bool IsGuardWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= u' ' || c.isSpace();
}

// Skips a quoted text that starts at i (the opening quote); a doubled
// closing quote stays inside. Returns the index after the closing quote
// (the end of the text when it never closes).
qsizetype SkipQuoted(const QString& s, qsizetype i, QChar close, bool backslash)
{
    const qsizetype n = s.size();
    for (++i; i < n; ++i) {
        const QChar c = s[i];
        if (backslash && c == u'\\') {
            ++i;
            continue;
        }
        if (c == close) {
            if (i + 1 < n && s[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return n;
}

// The length of a dollar-quote tag ("$$", "$body$") at i, or 0.
qsizetype DollarTagLength(const QString& s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && (s[j].isLetter() || s[j] == u'_'))
        while (j < s.size() && IsGuardWordChar(s[j]))
            ++j;
    return j < s.size() && s[j] == u'$' ? j + 1 - i : 0;
}

std::vector<TGuardToken> GuardTokens(const QString& s, unsigned d)
{
    std::vector<TGuardToken> tokens;
    const qsizetype n = s.size();
    bool inExecutableComment = false;
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    while (i < n) {
        const QChar c = s[i];
        if (IsBlankOrControl(c)) {
            ++i;
            continue;
        }
        const bool dashComment = c == u'-' && at(i + 1) == u'-'
            && (!(d & dfMySqlComments) || i + 2 >= n || IsBlankOrControl(s[i + 2]));
        if (dashComment || (c == u'#' && (d & dfMySqlComments))) {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            if ((d & dfMySqlComments) && at(i + 2) == u'!') {
                // MySQL runs what this comment holds.
                i += 3;
                while (i < n && s[i].isDigit())
                    ++i;
                inExecutableComment = true;
                continue;
            }
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == u'*' && at(i + 1) == u'/') {
                    --depth;
                    i += 2;
                } else if ((d & dfNestedComments) && s[i] == u'/' && at(i + 1) == u'*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (inExecutableComment && c == u'*' && at(i + 1) == u'/') {
            inExecutableComment = false;
            i += 2;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            i = SkipQuoted(s, i, c, d & dfBackslash);
            tokens.push_back({TGuardToken::Other, {}});
            continue;
        }
        if ((c == u'`' && (d & dfBackticks)) || (c == u'[' && (d & dfBrackets))) {
            i = SkipQuoted(s, i, c == u'[' ? QChar(u']') : c, false);
            tokens.push_back({TGuardToken::Other, {}});
            continue;
        }
        if (c == u'$' && (d & dfDollarQuotes) && (i == 0 || !IsGuardWordChar(s[i - 1]))) {
            if (const qsizetype length = DollarTagLength(s, i)) {
                const QString tag = s.mid(i, length);
                const qsizetype end = s.indexOf(tag, i + length);
                i = end < 0 ? n : end + length;
                tokens.push_back({TGuardToken::Other, {}});
                continue;
            }
        }
        if (IsGuardWordChar(c)) {
            const qsizetype start = i;
            while (i < n && IsGuardWordChar(s[i]))
                ++i;
            if ((d & dfDollarQuotes) && i - start == 1 && (c == u'e' || c == u'E') && at(i) == u'\'') {
                i = SkipQuoted(s, i, u'\'', true);   // E'...' takes backslash escapes
                tokens.push_back({TGuardToken::Other, {}});
                continue;
            }
            tokens.push_back({TGuardToken::Word, s.mid(start, i - start).toUpper()});
            continue;
        }
        tokens.push_back({c == u';' ? TGuardToken::Semicolon : c == u'(' ? TGuardToken::Open : TGuardToken::Other, {}});
        ++i;
    }
    return tokens;
}

bool IsQueryStart(const QString& word)
{
    for (const char* start : {"SELECT", "WITH", "VALUES", "TABLE", "SHOW", "DESCRIBE", "DESC"})
        if (word == QLatin1String(start))
            return true;
    return false;
}

// Whether a word of a query statement makes it change data.
bool ChangesData(const std::vector<TGuardToken>& tokens, size_t k)
{
    const QString& word = tokens[k].Text;
    if (word == QLatin1String("DELETE") || word == QLatin1String("MERGE") || word == QLatin1String("INTO"))
        return true;
    if (word == QLatin1String("INSERT") || word == QLatin1String("REPLACE"))   // the string functions
        return !(k + 1 < tokens.size() && tokens[k + 1].Kind == TGuardToken::Open);
    if (word == QLatin1String("UPDATE")) {   // FOR UPDATE, FOR NO KEY UPDATE lock rows
        for (size_t j = k; j-- > 0;)
            if (tokens[j].Kind == TGuardToken::Word)
                return tokens[j].Text != QLatin1String("FOR") && tokens[j].Text != QLatin1String("KEY");
        return true;
    }
    return false;
}

TStatementCheck CheckTokens(const std::vector<TGuardToken>& tokens)
{
    // The statements between semicolons; empty ones count for nothing.
    std::vector<std::pair<size_t, size_t>> statements;
    size_t start = 0;
    for (size_t k = 0; k <= tokens.size(); ++k)
        if (k == tokens.size() || tokens[k].Kind == TGuardToken::Semicolon) {
            if (k > start)
                statements.emplace_back(start, k);
            start = k + 1;
        }
    if (statements.size() > 1)
        return TStatementCheck::SeveralStatements;
    if (statements.empty())
        return TStatementCheck::Query;
    auto [first, end] = statements.front();
    while (first < end && tokens[first].Kind == TGuardToken::Open)
        ++first;
    if (first == end || tokens[first].Kind != TGuardToken::Word || !IsQueryStart(tokens[first].Text))
        return TStatementCheck::NotAQuery;
    for (size_t k = first + 1; k < end; ++k)
        if (tokens[k].Kind == TGuardToken::Word && ChangesData(tokens, k))
            return TStatementCheck::NotAQuery;
    return TStatementCheck::Query;
}

} // namespace

TStatementCheck CheckStatementText(const QString& sql)
{
    TStatementCheck result = TStatementCheck::Query;
    for (unsigned dialect = 0; dialect < DialectCount; ++dialect) {
        const TStatementCheck check = CheckTokens(GuardTokens(sql, dialect));
        if (check == TStatementCheck::SeveralStatements)
            return check;
        if (check == TStatementCheck::NotAQuery)
            result = check;
    }
    return result;
}

bool IsSingleQuery(const QString& sql)
{
    return CheckStatementText(sql) == TStatementCheck::Query;
}

bool IsSingleStatement(const QString& sql)
{
    return CheckStatementText(sql) != TStatementCheck::SeveralStatements;
}

void RequireSingleQuery(const QString& sql)
{
    switch (CheckStatementText(sql)) {
    case TStatementCheck::Query: return;
    case TStatementCheck::NotAQuery: throw Exception(QString::fromLatin1(NotAQueryMessage));
    case TStatementCheck::SeveralStatements: throw Exception(QString::fromLatin1(SeveralStatementsMessage));
    }
}

void RequireSingleStatement(const QString& sql)
{
    if (!IsSingleStatement(sql))
        throw Exception(QString::fromLatin1(SeveralStatementsMessage));
}
