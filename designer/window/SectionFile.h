#pragma once
// TvxSectionFile: a text file of named sections, the design window's own
// report format (".rpt": sections INFO, PAGE and CODE).
//
//   <NAME>          a line that begins with "<" and whose first ">" is its
//   ...             last character opens a section; its lines run up to the
//   </NAME>         first line beginning with "</NAME>" (case-sensitive).
//
// Lines outside sections are ignored and sections do not nest. Writing puts
// each section as "<Name>", its lines, "</Name>" and an empty line.

#include <QString>
#include <QStringList>

#include <vector>

class TSection
{
public:
    QString Name;
    QStringList Strings;
    // Name, or the item's default name when Name is empty.
    QString DisplayName(int index) const;
};

class TvxSectionFile
{
public:
    const std::vector<TSection>& Sections() const { return FSections; }
    void Clear() { FSections.clear(); }
    TSection& Add(const QString& name, const QStringList& lines = QStringList());

    // The first section of that name (without regard to case); nullptr when none.
    const TSection* FindSection(const QString& name) const;
    bool SectionExists(const QString& name) const { return FindSection(name) != nullptr; }
    // Raises "Section <name> doesn't exists" when there is none.
    const TSection& SectionByName(const QString& name) const;

    // Replaces the sections by those of the lines. A last section without
    // its closing line raises "Section <name> is not closed." once all
    // lines are read (the section stays, with its lines).
    void LoadFromStrings(const QStringList& lines);
    void LoadFromFile(const QString& fileName);
    QStringList SaveToStrings() const;
    // Written atomically: a temporary file replaces the old one when complete.
    void SaveToFile(const QString& fileName) const;

private:
    std::vector<TSection> FSections;
};
