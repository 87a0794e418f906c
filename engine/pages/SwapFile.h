#pragma once
// The page swap file: the images of pages that left the in-memory window,
// concatenated as they were written (no header, no index; each page keeps the
// offset and size of its image). The file is created exclusively under a
// fresh name in the swap folder, used through its open handle only, and
// deleted when it is closed.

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

    QString FileName() const { return FFile.fileName(); }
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
