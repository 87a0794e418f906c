#include "engine/base/StrUtils.h"

#include "platform/classes/Strings.h"
#include "platform/values/FormatSettings.h"

#include <atomic>

namespace {

std::atomic<ICapsLockKeyboard*> gCapsLock{nullptr};

// The platform's Copy(S, Index, Count) with 1-based Index.
QString copy(const QString& s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

QString copyRest(const QString& s, int index)
{
    return copy(s, index, int(s.size()));
}

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Wraps one line: Line keeps what fits, Rest gets the remainder; false when
// the line stays whole.
bool wrapLine(QString& line, QString& rest, const TTextMeasure& measure, double maxWidth)
{
    const int length = int(line.size());
    int lastBlank = 0;
    for (int p = 1; p <= length + 1; ++p) {
        const bool atBlank = p <= length - 1 && isBlankOrTab(line.at(p - 1));
        if (!atBlank && p != length + 1)
            continue;
        const QString head = line.left(p - 1);
        if (measure(head) > maxWidth) {
            if (lastBlank > 0) {
                rest = copyRest(line, lastBlank + 1);
                line = line.left(lastBlank - 1);
                return true;
            }
            rest = copyRest(line, p + 1);
            line = head;
            return !rest.isEmpty();
        }
        if (atBlank)
            lastBlank = p;
    }
    return false;
}

template <typename Get, typename Put, typename Insert, typename Count>
void wrapLines(Get get, Put put, Insert insert, Count count, const TTextMeasure& measure, double maxWidth)
{
    int i = 0;
    while (i < count()) {
        QString line = get(i);
        if (const qsizetype crlf = line.indexOf(QStringLiteral("\r\n")); crlf >= 0) {
            put(i, line.left(crlf));
            insert(i + 1, line.mid(crlf + 2));
            continue;   // the shortened entry is looked at again
        }
        QString rest;
        if (wrapLine(line, rest, measure, maxWidth)) {
            put(i, line);
            insert(i + 1, rest);
        }
        ++i;
    }
}

} // namespace

int PosFrom(const QString& subStr, const QString& s, int offset)
{
    if (subStr.isEmpty() || offset < 0)
        return 0;
    return int(s.indexOf(subStr, offset)) + 1;
}

int LastPos(const QString& subStr, const QString& s, int before)
{
    if (subStr.isEmpty())
        return 0;
    const int start = before == 0 ? int(s.size()) : before - 1;
    for (int p = start; p >= 1; --p)
        if (copy(s, p, int(subStr.size())) == subStr)
            return p;
    return 0;
}

int CountFields(const QString& s, QChar separator)
{
    if (s.isEmpty())
        return 0;
    return 1 + int(s.left(s.size() - 1).count(separator));
}

QString ExtractField(const QString& s, QChar separator, int index)
{
    if (index < 0)
        return QString();
    const QStringList fields = s.split(separator);
    return index < fields.size() ? fields[index] : QString();
}

QString IncString(const QString& s, const QString& defaultValue)
{
    if (s.isEmpty())
        return defaultValue;
    QString result = s;
    QChar lastVisited;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        const char16_t c = result.at(i).unicode();
        lastVisited = QChar(c);
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y')) {
            result[i] = QChar(char16_t(c + 1));
            return result;
        }
        if (c == u'9')
            result[i] = u'0';
        else if (c == u'Z')
            result[i] = u'A';
        else if (c == u'z')
            result[i] = u'a';
    }
    // Carried off the front: a new leading digit or letter of the same kind.
    const QChar lead = lastVisited == u'9' ? QChar(u'1')
                     : lastVisited == u'Z' ? QChar(u'Z')
                     : lastVisited == u'z' ? QChar(u'z')
                                           : QChar(u'A');
    return lead + result;
}

QChar CharAt(const QString& s, int index)
{
    return index >= 1 && index <= s.size() ? s.at(index - 1) : QChar();
}

void WrapLines(TStrings& lines, const TTextMeasure& measure, double maxWidth)
{
    wrapLines([&](int i) { return lines.Get(i); }, [&](int i, const QString& v) { lines.Put(i, v); },
              [&](int i, const QString& v) { lines.Insert(i, v); }, [&] { return lines.Count(); }, measure,
              maxWidth);
}

void WrapLines(QStringList& lines, const TTextMeasure& measure, double maxWidth)
{
    wrapLines([&](int i) { return lines.at(i); }, [&](int i, const QString& v) { lines[i] = v; },
              [&](int i, const QString& v) { lines.insert(i, v); }, [&] { return int(lines.size()); }, measure,
              maxWidth);
}

QString StripAmpersands(const QString& s)
{
    QString result = s;
    qsizetype i = 0;
    while (i < result.size() - 1) {
        if (result.at(i) == u'&')
            result.remove(i, 1);   // a doubled "&" leaves one, which is skipped
        ++i;
    }
    return result;
}

QString RemoveThousandSeparators(const QString& s)
{
    QString result = s;
    result.remove(FormatSettings().ThousandSeparator);
    return result;
}

void SetCapsLockKeyboard(ICapsLockKeyboard* keyboard)
{
    gCapsLock = keyboard;
}

ICapsLockKeyboard* CapsLockKeyboard()
{
    return gCapsLock;
}

bool FixCapsLockWord(QString& word)
{
    ICapsLockKeyboard* keyboard = gCapsLock;
    if (word.isEmpty() || !keyboard || !keyboard->CapsLockOn())
        return false;
    const QString first = word.left(1);
    const QString rest = word.mid(1);
    if (first.toUpper() == first.toLower() || rest.toUpper() == rest.toLower())
        return false;
    if (first != first.toLower() || rest != rest.toUpper())
        return false;
    word = first.toUpper() + rest.toLower();
    keyboard->SwitchCapsLockOff();
    return true;
}

bool CapitalizeWord(QString& word)
{
    if (word.isEmpty())
        return false;
    const QChar first = word.at(0);
    if (first != first.toLower())
        return false;
    word[0] = first.toUpper();
    return true;
}

bool FixTwoInitialCaps(QString& word)
{
    if (word.size() < 3)
        return false;
    const QChar a = word.at(0);
    const QChar b = word.at(1);
    const QString rest = word.mid(2);
    if (a != a.toUpper() || b != b.toUpper() || rest != rest.toLower())
        return false;
    word[1] = b.toLower();
    return true;
}

QString ReplaceAt(const QString& s, int index, int count, const QString& newText)
{
    return copy(s, 1, index - 1) + newText + copyRest(s, index + count);
}

QString ReplaceString(const QString& s, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return s;
    QString result = s;
    return result.replace(oldText, newText, Qt::CaseSensitive);
}

bool IsSentenceStart(const QString& s, int pos)
{
    int i = std::min(pos - 1, int(s.size()));
    while (i >= 1 && s.at(i - 1) == u' ')
        --i;
    return i < 1 || s.at(i - 1) == u'.';
}

QString GetWordBefore(const QString& s, int& pos)
{
    if (pos < 1 || pos > s.size())
        return QString();
    int blank = pos;
    while (blank >= 1 && s.at(blank - 1) != u' ')
        --blank;
    const QString word = copy(s, blank + 1, pos - blank);
    pos = blank + 1;
    return word;
}

void ReadNextField(const QString& s, QChar separator, int& pos, QString& field, bool quoted)
{
    const int length = int(s.size());
    const int start = std::max(pos, 1);
    bool isQuotedField = false;
    bool inQuotes = false;
    bool done = false;
    for (int p = start; p <= length; ++p) {
        const QChar c = s.at(p - 1);
        if (quoted && c == u'"') {
            if (p == start)
                isQuotedField = inQuotes = true;
            else if (p < length && s.at(p) == u'"')
                ++p;   // a doubled quote stays inside
            else
                inQuotes = false;
        } else if (c == separator && !inQuotes) {
            field = copy(s, start, p - start);
            pos = p + 1;
            done = true;
            break;
        }
    }
    if (!done) {
        field = start <= length ? copyRest(s, start) : QString();
        pos = length + 1;
    }
    if (isQuotedField) {
        field = field.size() >= 2 ? field.mid(1, field.size() - 2) : QString();
        field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
}

QString NextKey(const QString& s)
{
    const qsizetype open = s.indexOf(u'[');
    const qsizetype close = s.indexOf(u']');
    if (open < 0 || close < 0 || close < open)
        return QString();
    return s.mid(open + 1, close - open - 1);
}

QString ReplaceKey(const QString& s, const QString& key, const QString& value)
{
    const QString bracketed = u'[' + key + u']';
    const qsizetype at = s.indexOf(bracketed);
    if (at < 0)
        return s;
    return s.left(at) + value + s.mid(at + bracketed.size());
}
