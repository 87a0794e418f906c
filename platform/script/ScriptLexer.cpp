#include "platform/script/ScriptLexer.h"

#include <cmath>

namespace lm::script {

namespace {
bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

std::vector<Token> Tokenize(const QString& src)
{
    std::vector<Token> out;
    const qsizetype n = src.size();
    qsizetype i = 0;
    int line = 1;
    qsizetype lineStart = 0;
    auto at = [&](qsizetype k) { return k < n ? src.at(k) : QChar(); };
    auto newline = [&](qsizetype k) {
        ++line;
        lineStart = k + 1;
    };
    while (true) {
        // Blanks and comments.
        while (i < n) {
            const QChar c = src.at(i);
            if (c == u'\n') {
                newline(i);
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == u'{') {
                const qsizetype start = i;
                while (i < n && src.at(i) != u'}') {
                    if (src.at(i) == u'\n')
                        newline(i);
                    ++i;
                }
                if (i >= n)
                    throw CompileError{QStringLiteral("Unterminated comment"), int(start)};
                ++i;
            } else if (c == u'(' && at(i + 1) == u'*') {
                const qsizetype start = i;
                i += 2;
                while (i < n && !(src.at(i) == u'*' && at(i + 1) == u')')) {
                    if (src.at(i) == u'\n')
                        newline(i);
                    ++i;
                }
                if (i >= n)
                    throw CompileError{QStringLiteral("Unterminated comment"), int(start)};
                i += 2;
            } else if (c == u'/' && at(i + 1) == u'/') {
                while (i < n && src.at(i) != u'\n')
                    ++i;
            } else {
                break;
            }
        }
        Token t;
        t.Pos = int(i);
        t.Line = line;
        t.Col = int(i - lineStart) + 1;
        if (i >= n) {
            t.K = Tk::Eof;
            out.push_back(std::move(t));
            return out;
        }
        const QChar c = src.at(i);
        if (IsIdentStart(c)) {
            const qsizetype s = i;
            while (i < n && IsIdentChar(src.at(i)))
                ++i;
            t.K = Tk::Ident;
            t.Text = src.mid(s, i - s);
            t.Upper = t.Text.toUpper();
        } else if (c.isDigit() || (c == u'$' && at(i + 1).isLetterOrNumber())) {
            const qsizetype s = i;
            if (c == u'$') {
                ++i;
                uint64_t v = 0;
                int digits = 0;
                while (i < n && QStringLiteral("0123456789abcdefABCDEF").contains(src.at(i))) {
                    v = v * 16 + uint64_t(QString(src.at(i)).toInt(nullptr, 16));
                    ++i;
                    if (++digits > 16)
                        throw CompileError{QStringLiteral("Number too large"), int(s)};
                }
                if (digits == 0)
                    throw CompileError{QStringLiteral("Invalid number"), int(s)};
                t.K = Tk::Int;
                t.IVal = int64_t(v);
            } else {
                while (i < n && src.at(i).isDigit())
                    ++i;
                bool isFloat = false;
                if (at(i) == u'.' && at(i + 1).isDigit()) {
                    isFloat = true;
                    ++i;
                    while (i < n && src.at(i).isDigit())
                        ++i;
                }
                if ((at(i) == u'e' || at(i) == u'E')
                    && (at(i + 1).isDigit() || ((at(i + 1) == u'+' || at(i + 1) == u'-') && at(i + 2).isDigit()))) {
                    isFloat = true;
                    i += 2;
                    while (i < n && src.at(i).isDigit())
                        ++i;
                }
                const QString text = src.mid(s, i - s);
                if (isFloat) {
                    t.K = Tk::Float;
                    t.FVal = text.toDouble();
                    if (!std::isfinite(t.FVal))
                        throw CompileError{QStringLiteral("Number too large"), int(s)};
                } else {
                    bool ok = false;
                    t.IVal = text.toLongLong(&ok);
                    if (!ok) {
                        t.K = Tk::Float;   // beyond Int64: a float constant, as the platform does
                        t.FVal = text.toDouble();
                    } else {
                        t.K = Tk::Int;
                    }
                }
            }
            t.Text = src.mid(s, i - s);
        } else if (c == u'\'' || c == u'#') {
            QString value;
            while (i < n && (src.at(i) == u'\'' || src.at(i) == u'#')) {
                if (src.at(i) == u'\'') {
                    ++i;
                    while (true) {
                        if (i >= n || src.at(i) == u'\n')
                            throw CompileError{QStringLiteral("Unterminated string"), t.Pos};
                        if (src.at(i) == u'\'') {
                            if (at(i + 1) == u'\'') {
                                value += u'\'';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        value += src.at(i++);
                    }
                } else {
                    ++i;
                    int64_t code = 0;
                    int digits = 0;
                    if (at(i) == u'$') {
                        ++i;
                        while (i < n && QStringLiteral("0123456789abcdefABCDEF").contains(src.at(i)) && digits < 8) {
                            code = code * 16 + QString(src.at(i)).toInt(nullptr, 16);
                            ++i;
                            ++digits;
                        }
                    } else {
                        while (i < n && src.at(i).isDigit() && digits < 8) {
                            code = code * 10 + src.at(i).digitValue();
                            ++i;
                            ++digits;
                        }
                    }
                    if (digits == 0 || code > 0xFFFF)
                        throw CompileError{QStringLiteral("Invalid character constant"), t.Pos};
                    value += QChar(char16_t(code));
                }
            }
            t.K = Tk::Str;
            t.Text = value;
        } else {
            static const char* const two[] = {":=", "..", "<=", ">=", "<>", "(.", ".)"};
            t.K = Tk::Sym;
            bool matched = false;
            for (const char* sym : two) {
                if (c == QLatin1Char(sym[0]) && at(i + 1) == QLatin1Char(sym[1])) {
                    t.Text = QString::fromLatin1(sym, 2);
                    if (t.Text == QLatin1String("(."))
                        t.Text = QStringLiteral("[");
                    else if (t.Text == QLatin1String(".)"))
                        t.Text = QStringLiteral("]");
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                if (!QStringLiteral("+-*/=<>()[].,;:^@").contains(c))
                    throw CompileError{QStringLiteral("Invalid character '%1'").arg(c), t.Pos};
                t.Text = QString(c);
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
}

} // namespace lm::script
