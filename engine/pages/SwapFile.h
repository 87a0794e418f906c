#pragma once
// The page swap file: the images of pages that left the in-memory window,
// concatenated as they were written (no header, no index; each page keeps the
// offset and size of its image). The file is created exclusively under a
// fresh name in the swap folder, readable by its owner only, and its name is
// removed as soon as it is open: it is used through its handle, and nothing
// of it is left when it is closed or the process dies, however it dies.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class TvxSwapFile
{
public:
    // Creates a new swap file in folder (the temporary folder when empty; a
    // trailing "\" or "/" is ignored). Raises EInOutError when no file can be
    // created there.
    static std::unique_ptr<TvxSwapFile> Create(const QString& folder);
    ~TvxSwapFile();

    // The name it was created under (gone from the folder once open).
    QString FileName() const { return FFile.fileName(); }
    qint64 Size() const { return FFile.size(); }
    // Appends an image; returns its offset. Raises EInOutError on failure.
    qint64 Append(const QByteArray& data);
    // Reads size bytes at offset. Raises EInOutError on failure.
    QByteArray Read(qint64 offset, qint64 size);

    // The folder a swap path names.
    static QString FolderOf(const QString& swapPath);

private:
    TvxSwapFile() = default;
    QFile FFile;
};
