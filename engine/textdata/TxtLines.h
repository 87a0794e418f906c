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

class TTxtLines
{
public:
    // Splits at CR LF, LF or CR; a last line without a line end counts.
    void Load(QByteArray bytes);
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

    qint64 Own(QByteArray line);
    void Release(const Ref& ref);
};
