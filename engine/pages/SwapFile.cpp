/*
 * Creates the page swap file exclusively under a fresh name and removes that name at once, so the
 * file lives only through its handle. Page images are then appended at the file's end and read
 * back by offset and size. Every failure raises EInOutError naming the file.
 */
#include "engine/pages/SwapFile.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QRandomGenerator>

#include <unistd.h>

QString TvxSwapFile::FolderOf(const QString& swapPath)
{
    QString folder = swapPath.isEmpty() ? QDir::tempPath() : swapPath;
    // Trailing separators are stripped, but a lone "/" (size 1) is kept, so "/tmp//" becomes
    // "/tmp".
    while (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/')))
        folder.chop(1);
    return folder;
}

std::unique_ptr<TvxSwapFile> TvxSwapFile::Create(const QString& swapPath)
{
    const QDir dir(FolderOf(swapPath));
    std::unique_ptr<TvxSwapFile> f(new TvxSwapFile());
    // Names as the platform's temporary-file call makes them: three letters
    // of the prefix and a hexadecimal number, tried until one is free.
    quint32 unique = QRandomGenerator::global()->bounded(1u, 0x10000u);
    QString lastError;
    // The number cycles through 1..0xFFFF from a random start; unique % 0xFFFF + 1 wraps 0xFFFF
    // back to 1, so e.g. start 0xFFFE tries 0xFFFE, 0xFFFF, 1, 2…
    for (int attempt = 0; attempt < 0x10000; ++attempt, unique = unique % 0xFFFF + 1) {
        f->FFile.setFileName(dir.filePath(QStringLiteral("vxP%1.tmp").arg(QString::number(unique, 16).toUpper())));
        // NewOnly fails when the name already exists, so an existing file is never opened or
        // truncated.
        if (f->FFile.open(QIODevice::ReadWrite | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ::unlink(QFile::encodeName(f->FFile.fileName()).constData());
            return f;
        }
        lastError = f->FFile.errorString();
        // Only an open error in an existing folder can be a name clash; any other error ends the
        // attempts.
        if (f->FFile.error() != QFileDevice::OpenError || !dir.exists())
            break;
        if (!QFile::exists(f->FFile.fileName()))
            break;   // not a name clash: the folder refuses new files
    }
    // Carries the error text of the last attempt.
    throw EInOutError(QStringLiteral("Cannot create the page swap file in \"%1\". %2")
                          .arg(QDir::toNativeSeparators(dir.path()), lastError));
}

TvxSwapFile::~TvxSwapFile()
{
    // The name went when the file opened (and may belong to another file
    // by now): closing is all.
    FFile.close();
}

qint64 TvxSwapFile::Append(const QByteArray& data)
{
    // The seek is needed because Read moves the position; the flush makes the write reach the file
    // before its offset is handed out.
    const qint64 offset = FFile.size();
    if (!FFile.seek(offset) || FFile.write(data) != data.size() || !FFile.flush())
        throw EInOutError(QStringLiteral("Cannot write the page swap file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(FFile.fileName()), FFile.errorString()));
    return offset;
}

QByteArray TvxSwapFile::Read(qint64 offset, qint64 size)
{
    // The range is checked against the file's size before reading; size 0 at the end is accepted
    // and yields an empty array.
    if (offset < 0 || size < 0 || offset + size > FFile.size() || !FFile.seek(offset))
        throw EInOutError(QStringLiteral("Cannot read the page swap file \"%1\".")
                              .arg(QDir::toNativeSeparators(FFile.fileName())));
    QByteArray data = FFile.read(size);
    // A short read counts as a failure.
    if (data.size() != size)
        throw EInOutError(QStringLiteral("Cannot read the page swap file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(FFile.fileName()), FFile.errorString()));
    return data;
}
