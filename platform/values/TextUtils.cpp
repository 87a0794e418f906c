#include "platform/values/TextUtils.h"

#include <QCollator>

#include <algorithm>

namespace {

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Collators are costly to build: one per thread and case mode, following
// the process locale.
QCollator& collator(bool ignoreCase)
{
    thread_local QCollator sensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return ignoreCase ? insensitive : sensitive;
}

} // namespace

QString UpperCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = UpCase(c);
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = LowCase(c);
    return r;
}

QString AnsiUpperCase(const QString& s)
{
    return s.toUpper();
}

QString AnsiLowerCase(const QString& s)
{
    return s.toLower();
}

QString Trim(const QString& s)
{
    return TrimRight(TrimLeft(s));
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= 32)
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= 32)
        --n;
    return s.left(n);
}

QString QuotedStr(const QString& s)
{
    return AnsiQuotedStr(s, u'\'');
}

QString AnsiQuotedStr(const QString& s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (const QChar c : s) {
        r += c;
        if (c == quote)
            r += quote;
    }
    r += quote;
    return r;
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    if (s.isEmpty() || s[0] != quote)
        return s;
    QString r;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                ++i;
                continue;
            }
            return r;   // the closing quote: anything after it is dropped
        }
        r += s[i];
    }
    return s;   // no closing quote: the text is not a quoted string
}

int CompareStr(const QString& a, const QString& b)
{
    return sign(a.compare(b, Qt::CaseSensitive));
}

int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = UpCase(a[i]), y = UpCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameStr(const QString& a, const QString& b)
{
    return a == b;
}

bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    return sign(collator(false).compare(a, b));
}

int AnsiCompareText(const QString& a, const QString& b)
{
    return sign(collator(true).compare(a, b));
}

bool AnsiSameStr(const QString& a, const QString& b)
{
    return a == b;
}

bool AnsiSameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int Pos(const QString& subStr, const QString& s)
{
    return PosEx(subStr, s, 1);
}

int PosEx(const QString& subStr, const QString& s, int offset)
{
    if (subStr.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return int(s.indexOf(subStr, offset - 1, Qt::CaseSensitive)) + 1;
}

int LastDelimiter(const QString& delimiters, const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (delimiters.contains(s[i]))
            return int(i) + 1;
    return 0;
}

QString Copy(const QString& s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count < 1 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

QString Copy(const QString& s, int index)
{
    return Copy(s, index, int(s.size()));
}

void Delete(QString& s, int index, int count)
{
    if (index < 1 || index > s.size() || count < 1)
        return;
    s.remove(index - 1, count);
}

void Insert(const QString& subStr, QString& s, int index)
{
    index = std::clamp(index, 1, int(s.size()) + 1);
    s.insert(index - 1, subStr);
}

QString LeftStr(const QString& s, int count)
{
    return count < 1 ? QString() : s.left(count);
}

QString RightStr(const QString& s, int count)
{
    return count < 1 ? QString() : s.right(count);
}

QString MidStr(const QString& s, int start, int count)
{
    return Copy(s, start, count);
}

QString StringOfChar(QChar c, int count)
{
    return count < 1 ? QString() : QString(count, c);
}

QString DupeString(const QString& s, int count)
{
    return count < 1 ? QString() : s.repeated(count);
}

QString ReverseString(const QString& s)
{
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags)
{
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString r;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(oldPattern, from, cs);
        if (at < 0)
            break;
        r += QStringView(s).mid(from, at - from);
        r += newPattern;
        from = at + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    r += QStringView(s).mid(from);
    return r;
}

bool AnsiStartsStr(const QString& subText, const QString& text)
{
    return text.startsWith(subText, Qt::CaseSensitive);
}

bool AnsiEndsStr(const QString& subText, const QString& text)
{
    return text.endsWith(subText, Qt::CaseSensitive);
}

bool AnsiContainsStr(const QString& text, const QString& subText)
{
    return text.contains(subText, Qt::CaseSensitive);
}

bool AnsiStartsText(const QString& subText, const QString& text)
{
    return text.startsWith(subText, Qt::CaseInsensitive);
}

bool AnsiEndsText(const QString& subText, const QString& text)
{
    return text.endsWith(subText, Qt::CaseInsensitive);
}

bool AnsiContainsText(const QString& text, const QString& subText)
{
    return text.contains(subText, Qt::CaseInsensitive);
}

bool IsValidIdent(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}
