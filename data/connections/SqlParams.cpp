#include "data/connections/SqlParams.h"

namespace {
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Position after a literal or comment that starts at i; i when none does.
int SkipQuotedOrComment(const QString& s, int i)
{
    const int n = int(s.size());
    const QChar c = s[i];
    auto closeAt = [&](QChar close) {
        int j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                // A doubled quote stands for itself inside the literal.
                if (close != u']' && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    if (c == u'\'' || c == u'"' || c == u'`')
        return closeAt(c);
    if (c == u'[')
        return closeAt(u']');
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        const int eol = int(s.indexOf(u'\n', i));
        return eol < 0 ? n : eol + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
        return end < 0 ? n : end + 2;
    }
    return i;
}
} // namespace

std::vector<TSqlParamRef> ScanSqlParams(const QString& sql)
{
    std::vector<TSqlParamRef> refs;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const int skipped = SkipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (sql[i] != u':') {
            ++i;
            continue;
        }
        if (i + 1 < n && sql[i + 1] == u':') {   // a cast: value::type
            i += 2;
            while (i < n && sql[i] == u':')
                ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && IsNameChar(sql[j]))
            ++j;
        if (j > i + 1)
            refs.push_back({sql.mid(i + 1, j - i - 1), i, j - i});
        i = j;
    }
    return refs;
}

QStringList SqlParamNames(const QString& sql)
{
    QStringList names;
    for (const TSqlParamRef& ref : ScanSqlParams(sql))
        if (!names.contains(ref.Name, Qt::CaseInsensitive))
            names.append(ref.Name);
    return names;
}

QString SqlWithPositionalParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    int last = 0;
    for (const TSqlParamRef& ref : ScanSqlParams(sql)) {
        out += QStringView(sql).mid(last, ref.Pos - last);
        out += u'?';
        if (names)
            names->append(ref.Name);
        last = ref.Pos + ref.Length;
    }
    out += QStringView(sql).mid(last);
    return out;
}
