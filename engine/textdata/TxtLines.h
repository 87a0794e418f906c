#pragma once
// The lines of a text data file, kept as 8-bit bytes. A loaded file stays
// one block of bytes with a small table of line positions; lines changed
// later are held on their own. This keeps a large file at about its own
// size in memory and makes loading a single pass over the bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>

#include <functional>
#include <vector>

// Large blocks of memory are asked for in huge pages where the system
// offers them: a file of many megabytes is then mapped in a few steps
// instead of one per 4 KB page.
void AdviseHugePages(void* data, qsizetype size);

// The whole content of an open file (a regular file in one read).
QByteArray ReadWholeFile(QFile& file);

// The whole content of a data file named by a report. Only a regular file
// of at most MaxSize bytes is read (a device, a pipe or a huge file would
// never end or fill memory); anything else raises ETxtLinesError naming the
// file. Opening never waits on a pipe.
QByteArray ReadDataFile(const QString& path, qint64 maxSize);
// The same checks without reading: the file's size.
qint64 CheckDataFile(const QString& path, qint64 maxSize);

// The length in bytes of the first Units UTF-16 units of UTF-8 bytes (fewer
// when the bytes end first); Used gets the units taken.
qsizetype Utf8Prefix(QByteArrayView bytes, qsizetype units, qsizetype* used = nullptr);
// UTF-16 units of UTF-8 bytes.
qsizetype Utf8Units(QByteArrayView bytes);
// True for valid UTF-8 that holds at least one byte above 127.
bool IsNonAsciiUtf8(QByteArrayView bytes);
// Takes a leading UTF-8 byte-order mark off a text file's bytes (it is no
// text of the first line); true when there was one.
bool TakeUtf8Mark(QByteArray& bytes);
// The byte order of a UTF-16 text file, as its byte-order mark gives it.
enum class TUtf16Order { None, LittleEndian, BigEndian };
// A text file that begins with a UTF-16 byte-order mark (spreadsheet
// programs save "Unicode text" so) becomes its text as UTF-8 bytes, without
// the mark; the result is the byte order the mark gave. Other bytes stay.
TUtf16Order TakeUtf16Text(QByteArray& bytes);
// UTF-8 text as the bytes of a UTF-16 file of the byte order, mark first.
QByteArray Utf16FileBytes(QByteArrayView utf8, TUtf16Order order);
// Whether a text file whose code page is not named reads as UTF-8: it began
// with the byte-order mark, or its bytes are valid UTF-8 beyond ASCII. The
// text table and the import wizard's preview read a file alike through it.
bool ReadsAsUtf8(bool byteOrderMark, QByteArrayView bytes);

#include "platform/core/Exceptions.h"

LM_DECLARE_EXCEPTION(ETxtLinesError, Exception)

class TTxtLines
{
public:
    // Splits at CR LF, LF or CR; a last line without a line end counts.
    void Load(QByteArray bytes);
    // The same for delimited lines with double-quote quoting: a line break
    // inside a quoted field belongs to the field, so the record goes on in
    // the next line. A quote still open at the end of the bytes raises
    // ETxtLinesError naming the line where it opened.
    void LoadQuoted(QByteArray bytes, char separator);
    void Clear();
    int Count() const { return int(FRefs.size()); }
    QByteArrayView Line(int index) const;
    void Set(int index, QByteArray line);
    void Append(QByteArray line);
    void Delete(int index);
    // Removes and returns the first line.
    QByteArray TakeFirst();
    // Writes every line followed by CR LF.
    bool WriteTo(QIODevice& device) const;
    // Puts line Order[i] at position i. Rewrite may replace a line's bytes
    // (return true after filling Out). The lines end up in one new block.
    void Reorder(const std::vector<int>& order, const std::function<bool(int oldIndex, int newIndex, QByteArray& out)>& rewrite);
    // Bytes held (the block, the table and the lines held on their own).
    qint64 MemoryUsed() const;

private:
    struct Ref
    {
        qint64 Offset;   // into FBlock, or index into FOwned when Owned
        qint32 Length;
        bool Owned;
    };
    QByteArray FBlock;
    std::vector<Ref> FRefs;
    std::vector<QByteArray> FOwned;
    std::vector<qint64> FFreeOwned;

    void Split(QByteArray bytes, bool quoted, char separator);
    qint64 Own(QByteArray line);
    void Release(const Ref& ref);
};
