/*
 * Reads and edits ini files one call at a time. load reads the whole file under the size bound,
 * decodes it from the process code page and splits it into classified lines, each keeping its
 * original text. Lookups are linear, case-insensitive scans in which the first section header and
 * the first key win, and a section runs up to the next header. Writes and deletes edit the line
 * vector and save it through QSaveFile, so untouched lines come back unchanged apart from their
 * line breaks. The only shared state is the set of refusals already reported.
 */
#include "platform/ini/PrivateProfile.h"

#include "platform/ini/BoundedFile.h"
#include "platform/values/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <mutex>

#include <optional>
#include <utility>
#include <vector>

namespace {

enum class LineKind { Other, Section, Key, Comment };

struct ProfileLine
{
    // Kept verbatim so that save writes untouched lines back as they were.
    QString text;        // the line as stored, without its line break
    LineKind kind = LineKind::Other;
    QString name;        // section or key name, blanks trimmed
    QString value;       // key value, blanks trimmed (quotes kept)
};

// The lines of one ini file plus the line break it uses.
struct ProfileFile
{
    std::vector<ProfileLine> lines;
    // Decided by the first line end only and used for every line on save, so mixed breaks become
    // uniform.
    QString lineBreak = QStringLiteral("\n");
};

ProfileLine classify(const QString& text)
{
    ProfileLine line;
    line.text = text;
    const QString trimmed = text.trimmed();
    // A header's name runs to the first "]" or, with none, to the line's end; text after "]" is
    // ignored.
    if (trimmed.startsWith(u'[')) {
        line.kind = LineKind::Section;
        const qsizetype close = trimmed.indexOf(u']');
        line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    } else if (trimmed.startsWith(u';')) {
        line.kind = LineKind::Comment;
    } else if (const qsizetype eq = trimmed.indexOf(u'='); eq >= 0) {
        line.kind = LineKind::Key;
        line.name = trimmed.left(eq).trimmed();
        line.value = trimmed.mid(eq + 1).trimmed();
    }
    return line;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Says once per file and process that an ini was refused (a device, a pipe,
// a huge file): its settings then read as defaults and it is never rewritten.
void ReportRefusedProfile(const QString& why)
{
    static std::mutex lock;
    // Keyed by the whole message, which carries the file name, so each file is reported once per
    // process.
    static QSet<QString> told;
    {
        const std::lock_guard guard(lock);
        if (told.contains(why))
            return;
        told.insert(why);
    }
    std::fprintf(stderr, "Ini file %s Its settings are not used.\n", why.toLocal8Bit().constData());
}

// Reads and splits the file. A missing file is an empty file when
// `missingIsEmpty`; otherwise (and when reading fails) nothing is returned.
std::optional<ProfileFile> load(const QString& fileName, bool missingIsEmpty)
{
    ProfileFile file;
    if (fileName.isEmpty())
        return std::nullopt;
    // An empty name fails even when missingIsEmpty is set.
    if (!QFile::exists(fileName))
        return missingIsEmpty ? std::optional<ProfileFile>(file) : std::nullopt;
    QString why;
    const std::optional<QByteArray> bytes = ReadBoundedFile(fileName, MaxProfileFileSize, &why);
    if (!bytes) {
        // A file that is not readable falls back silently; only a readable file that was refused
        // is reported.
        if (QFileInfo(fileName).isReadable())
            ReportRefusedProfile(why);
        return std::nullopt;
    }
    const QString text = DecodeAnsi(*bytes);

    // CRLF when the first LF has a CR before it.
    if (const qsizetype nl = text.indexOf(u'\n'); nl > 0 && text.at(nl - 1) == u'\r')
        file.lineBreak = QStringLiteral("\r\n");
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR, LF and CRLF each end a line, and a final break adds no empty line: "a\r\n\r\nb" gives
    // "a", "" and "b".
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        file.lines.push_back(classify(text.mid(start, end - start)));
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return file;
}

bool save(const QString& fileName, const ProfileFile& file)
{
    QString text;
    for (const ProfileLine& line : file.lines)
        text += line.text + file.lineBreak;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EncodeAnsi(text);
    // A short write cancels, leaving the original file as it was; only commit replaces it.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Index of the first header of `section`, or -1.
qsizetype findSection(const ProfileFile& file, const QString& section)
{
    for (size_t i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].kind == LineKind::Section && sameName(file.lines[i].name, section))
            return qsizetype(i);
    return -1;
}

// One past the last line of the section whose header is at `header`.
qsizetype sectionEnd(const ProfileFile& file, qsizetype header)
{
    qsizetype i = header + 1;
    // Only a header ends a section; comment and blank lines belong to the section above them.
    while (i < qsizetype(file.lines.size()) && file.lines[size_t(i)].kind != LineKind::Section)
        ++i;
    return i;
}

qsizetype findKey(const ProfileFile& file, qsizetype header, const QString& key)
{
    const qsizetype end = sectionEnd(file, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (file.lines[size_t(i)].kind == LineKind::Key && sameName(file.lines[size_t(i)].name, key))
            return i;
    return -1;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

QString stripQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        // Only a matching pair of the same quote is removed: "'x'" gives x, while "'x\"" and a
        // lone "'" stay as they are.
        if ((q == u'"' || q == u'\'') && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString cut(const QString& s, int bufferSize)
{
    // Room for bufferSize - 1 characters: 4097 keeps 4096, and a size of 0 or less gives an empty
    // text.
    const int room = bufferSize > 0 ? bufferSize - 1 : 0;
    return s.size() > room ? s.left(room) : s;
}

} // namespace

QString ReadProfileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& defaultValue, int bufferSize)
{
    if (const auto file = load(fileName, false)) {
        const qsizetype header = findSection(*file, section);
        if (header >= 0) {
            const qsizetype at = findKey(*file, header, key);
            if (at >= 0)
                return cut(stripQuotes(file->lines[size_t(at)].value), bufferSize);
        }
    }
    QString def = defaultValue;
    // Only spaces are chopped; tabs stay.
    while (!def.isEmpty() && def.back() == u' ')
        def.chop(1);
    return cut(def, bufferSize);
}

int ParseProfileInt(const QString& text, int defaultValue)
{
    // 0-9, then a-f / A-F as 10-15; anything else is past every base.
    const auto digitValue = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return 99;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // Hex needs a hex digit after "0x": "0x1F" gives 31, while "0xg" stays decimal and yields 0,
    // stopping at the "x".
    if (i + 2 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')
        && digitValue(text.at(i + 2)) < 16) {
        base = 16;
        i += 2;
    }
    quint32 result = 0;   // wraps like the platform's 32-bit conversion
    bool anyDigit = false;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i));
        if (digit >= base)
            break;
        // Unsigned arithmetic wraps silently: "4294967297" gives 1.
        result = result * quint32(base) + quint32(digit);
        anyDigit = true;
    }
    if (!anyDigit)
        return defaultValue;
    // Negation wraps too: "-5" becomes 4294967291, which converts to -5.
    return int(negative ? quint32(0) - result : result);
}

int ReadProfileInt(const QString& fileName, const QString& section, const QString& key, int defaultValue)
{
    const QString text = ReadProfileString(fileName, section, key, QString());
    // With an empty default, a missing key and an empty value both give defaultValue.
    return text.isEmpty() ? defaultValue : ParseProfileInt(text, defaultValue);
}

bool WriteProfileString(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    const QString keyName = key.trimmed();
    const QString sectionName = section.trimmed();
    // Names are checked after trimming, the value as given; any of these would change how the
    // saved line is classified on the next read.
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u'[') || keyName.startsWith(u';')
        || hasLineBreak(keyName) || hasLineBreak(sectionName) || sectionName.contains(u']') || hasLineBreak(value))
        return false;

    auto file = load(fileName, true);
    if (!file)
        return false;
    auto& lines = file->lines;
    const qsizetype header = findSection(*file, sectionName);
    if (header < 0) {
        // A blank line separates the new section from a non-blank last line.
        if (!lines.empty() && !lines.back().text.trimmed().isEmpty())
            lines.push_back(classify(QString()));
        lines.push_back(classify(u'[' + sectionName + u']'));
        lines.push_back(classify(keyName + u'=' + value));
    } else if (const qsizetype at = findKey(*file, header, keyName); at >= 0) {
        // Rebuilt from the stored name, keeping its case but dropping the old line's spacing
        // around "=".
        lines[size_t(at)] = classify(lines[size_t(at)].name + u'=' + value);
    } else {
        // After the section's last non-blank line, so blank separators stay
        // between the sections.
        qsizetype insertAt = sectionEnd(*file, header);
        // Example: with the header at 0 and the lines "a=1", "" and "[t]" after it, the end is 3;
        // backing up past the blank line inserts at 2.
        while (insertAt - 1 > header && lines[size_t(insertAt - 1)].text.trimmed().isEmpty())
            --insertAt;
        lines.insert(lines.begin() + insertAt, classify(keyName + u'=' + value));
    }
    return save(fileName, *file);
}

namespace {
// Removes the lines [first, end) that `linesOf` finds in the file (none when
// first < 0) and saves it. A missing file has nothing to remove.
template <typename LinesOf>
bool removeLines(const QString& fileName, LinesOf linesOf)
{
    // Checked first because load fails on a missing file.
    if (!QFileInfo::exists(fileName))
        return true;
    auto file = load(fileName, false);
    if (!file)
        return false;
    const auto [first, end] = linesOf(*file);
    // Nothing found: the file is left unwritten.
    if (first < 0)
        return true;
    file->lines.erase(file->lines.begin() + first, file->lines.begin() + end);
    return save(fileName, *file);
}
} // namespace

bool DeleteProfileKey(const QString& fileName, const QString& section, const QString& key)
{
    return removeLines(fileName, [&](const ProfileFile& file) {
        const qsizetype header = findSection(file, section);
        const qsizetype at = header >= 0 ? findKey(file, header, key) : -1;
        // A missing key gives (-1, 0), which removeLines treats as nothing to remove.
        return std::pair(at, at + 1);
    });
}

bool DeleteProfileSection(const QString& fileName, const QString& section)
{
    return removeLines(fileName, [&](const ProfileFile& file) {
        const qsizetype header = findSection(file, section);
        // Removes the header through the line before the next header, blank lines and comments
        // included.
        return std::pair(header, header >= 0 ? sectionEnd(file, header) : header);
    });
}

QStringList ReadProfileSectionNames(const QString& fileName)
{
    QStringList names;
    if (const auto file = load(fileName, false))
        for (const ProfileLine& line : file->lines)
            if (line.kind == LineKind::Section)
                names << line.name;
    return names;
}

QStringList ReadProfileKeys(const QString& fileName, const QString& section)
{
    QStringList keys;
    if (const auto file = load(fileName, false)) {
        // Only the first matching section's keys are listed.
        const qsizetype header = findSection(*file, section);
        if (header >= 0) {
            const qsizetype end = sectionEnd(*file, header);
            for (qsizetype i = header + 1; i < end; ++i)
                if (file->lines[size_t(i)].kind == LineKind::Key)
                    keys << file->lines[size_t(i)].name;
        }
    }
    return keys;
}
