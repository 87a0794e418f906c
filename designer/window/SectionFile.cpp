/*
 * Reads and writes the section format. LoadFromStrings scans the lines with at most one section
 * open at a time: each header adds a TSection, which takes the following lines until its closing
 * tag. Looking up a section by name ignores case, but the closing tag must match case.
 */
#include "designer/window/SectionFile.h"

#include "platform/core/Exceptions.h"
#include "platform/classes/Strings.h"

QString TSection::DisplayName(int index) const
{
    // Example: an unnamed section at index 3 shows as TSection3.
    return Name.isEmpty() ? QStringLiteral("TSection%1").arg(index) : Name;
}

TSection& TvxSectionFile::Add(const QString& name, const QStringList& lines)
{
    FSections.push_back(TSection{name, lines});
    return FSections.back();
}

const TSection* TvxSectionFile::FindSection(const QString& name) const
{
    for (const TSection& s : FSections)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const TSection& TvxSectionFile::SectionByName(const QString& name) const
{
    if (const TSection* s = FindSection(name))
        return *s;
    throw Exception(QStringLiteral("Section %1 doesn't exists").arg(name));
}

void TvxSectionFile::LoadFromStrings(const QStringList& lines)
{
    FSections.clear();
    // Keeping a pointer into FSections is sound because Add, which may reallocate, is only called
    // while no section is open.
    TSection* open = nullptr;
    for (const QString& line : lines) {
        if (open) {
            // This test only checks the start of the line, so text after the tag still closes the
            // section.
            if (line.startsWith(QStringLiteral("</") + open->Name + QLatin1Char('>')))
                open = nullptr;
            else
                open->Strings << line;
            continue;
        }
        const qsizetype close = line.indexOf(u'>');
        // Example: "<PAGE>" has its first '>' at position 5, the last one, so it opens PAGE;
        // "<a>b" opens nothing.
        if (line.startsWith(u'<') && close == line.size() - 1)
            open = &Add(line.mid(1, close - 1));
    }
    if (open)
        throw Exception(QStringLiteral("Section %1 is not closed.").arg(open->Name));
}

void TvxSectionFile::LoadFromFile(const QString& fileName)
{
    TStringList lines;
    lines.LoadFromFile(fileName);
    LoadFromStrings(lines.ToStringList());
}

QStringList TvxSectionFile::SaveToStrings() const
{
    QStringList lines;
    for (const TSection& s : FSections) {
        lines << QStringLiteral("<") + s.Name + QLatin1Char('>');
        lines << s.Strings;
        lines << QStringLiteral("</") + s.Name + QLatin1Char('>');
        lines << QString();
    }
    return lines;
}

void TvxSectionFile::SaveToFile(const QString& fileName) const
{
    TStringList lines(SaveToStrings());
    lines.SaveToFile(fileName);
}
