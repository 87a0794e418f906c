/*
 * Splits connection strings into a trimmed name, value and original text for each part, and writes
 * ODBC attributes back with brace quoting. SplitConnectionString walks the text one character at a
 * time and tracks whether it is inside a quoted value. It hands each piece ended by ";" to
 * AddConnectionPart, which cuts it at the first "=" and unquotes the value. Lookups by name ignore
 * case and return the first match. WithOdbcAttribute splits, replaces and rejoins, so every part
 * it leaves alone keeps its original text.
 */
#include "data/connections/odbc/ConnectionStrings.h"

#include <QStringList>

namespace {
// The value with its quotes removed (only when the whole value is quoted).
QString UnquoteConnectionValue(const QString& value)
{
    // A value must open and close with the same quote, so a lone quote stays as it is. Example:
    // 'it''s' gives it's, and {a}}b} gives a}b.
    if (value.size() >= 2) {
        const QChar first = value.front();
        const QChar last = value.back();
        if ((first == u'"' || first == u'\'') && last == first) {
            QString inner = value.mid(1, value.size() - 2);
            return inner.replace(QString(2, first), QString(first));
        }
        if (first == u'{' && last == u'}') {
            QString inner = value.mid(1, value.size() - 2);
            return inner.replace(QStringLiteral("}}"), QStringLiteral("}"));
        }
    }
    return value;
}

void AddConnectionPart(TConnectionStringParts& parts, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // Only the first "=" divides: "PWD=a=b" has the name PWD and the value a=b. A part without "="
    // keeps its whole text as name and gets an empty value.
    const int eq = int(trimmed.indexOf(u'='));
    TConnectionStringPart part;
    part.Text = trimmed;
    part.Name = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
    part.Value = eq < 0 ? QString() : UnquoteConnectionValue(trimmed.mid(eq + 1).trimmed());
    parts.push_back(std::move(part));
}
} // namespace

TConnectionStringParts SplitConnectionString(const QString& text)
{
    TConnectionStringParts parts;
    QString current;
    QChar quote;          // the closing character while inside quotes
    bool inValue = false; // quotes only count at the start of a value
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes every character belongs to the part, ";" and "=" included, until a closing
        // character that is not doubled.
        if (!quote.isNull()) {
            current += c;
            if (c == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote) {   // doubled: part of the value
                    current += text[++i];
                    continue;
                }
                quote = QChar();
            }
            continue;
        }
        // Outside quotes a ";" ends the part, and the next part starts in its name.
        if (c == u';') {
            AddConnectionPart(parts, current);
            current.clear();
            inValue = false;
            continue;
        }
        // Only the first "=" switches to the value; later ones are ordinary characters.
        if (c == u'=' && !inValue) {
            inValue = true;
            current += c;
            continue;
        }
        // A quote opens only when nothing but blanks came after the "=", so in "PWD=ab'c" the
        // quote is an ordinary character; a "{" opens a value closed by "}".
        if (inValue && current.mid(current.indexOf(u'=') + 1).trimmed().isEmpty()) {
            if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'{')
                quote = u'}';
        }
        current += c;
    }
    // The last part needs no trailing ";"; an empty or blank remainder is dropped by
    // AddConnectionPart.
    AddConnectionPart(parts, current);
    return parts;
}

const TConnectionStringPart* FindConnectionStringPart(const TConnectionStringParts& parts, const QString& name)
{
    for (const TConnectionStringPart& part : parts)
        if (part.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &part;
    return nullptr;
}

QString ConnectionStringValue(const TConnectionStringParts& parts, const QString& name)
{
    const TConnectionStringPart* part = FindConnectionStringPart(parts, name);
    return part ? part->Value : QString();
}

QString OdbcAttribute(const QString& name, const QString& value)
{
    // Example: the password p;w becomes PWD={p;w}, and a}b becomes PWD={a}}b}.
    const bool needsBraces = value.contains(u';') || value.contains(u'{') || value.contains(u'}')
        || value.contains(u'=') || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return name + u'=' + value;
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return name + QStringLiteral("={") + escaped + u'}';
}

QString WithOdbcAttribute(const QString& odbc, const QString& name, const QString& value)
{
    QStringList texts;
    bool replaced = false;
    for (const TConnectionStringPart& part : SplitConnectionString(odbc)) {
        // Only the first part of that name is replaced in place; later duplicates are dropped.
        if (part.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (!replaced)
                texts << OdbcAttribute(name, value);
            replaced = true;
        } else {
            texts << part.Text;
        }
    }
    if (!replaced)
        texts << OdbcAttribute(name, value);
    // The result always ends with ";".
    return texts.join(u';') + u';';
}
