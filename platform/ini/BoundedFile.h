#pragma once
// Reading a whole file that a setting or a report names, within a bound that
// fits its use: only regular files are opened (a device such as /dev/zero, a
// pipe that would wait for a writer or a folder is refused), and a file
// larger than the bound is refused before anything is read, so a hostile name
// can neither exhaust memory nor hang the run.

#include <QByteArray>
#include <QString>

#include <optional>

// The file's bytes, or nothing with the reason in why (the file's name and
// what was wrong with it, ready for an error line).
std::optional<QByteArray> ReadBoundedFile(const QString& fileName, qint64 maxBytes, QString* why = nullptr);

// The same open for a caller that reads the file itself and words its own
// errors: the descriptor of the regular file (the caller closes it; reads
// block as usual) and its size, or -1 with the reason.
enum class TBoundedFileRefusal { None, CannotOpen, NotRegularFile, TooLarge };
struct TBoundedFileOpen
{
    int Descriptor = -1;
    qint64 Size = 0;
    TBoundedFileRefusal Refusal = TBoundedFileRefusal::None;
    int Error = 0;   // errno of a failed open
};
TBoundedFileOpen OpenBoundedFile(const QString& fileName, qint64 maxBytes);

// The files a run has read, so that it never writes its output over one of
// them. Once RecordFileReads was called, every file OpenBoundedFile opens
// (also one it then refuses) is kept with its identity; NoteFileRead adds a
// file read by other means.
void RecordFileReads();
void NoteFileRead(const QString& fileName);
// The absolute name a recorded file was read by when path names that file
// (through links too); empty when it names none of them.
QString RecordedReadNamedBy(const QString& path);
