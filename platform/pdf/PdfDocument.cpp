#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfFormUpdate.h"
#include "platform/pdf/SafeFileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QPageLayout LayoutFor(const QSizeF& sizePt)
{
    // Exact sizes: a custom page close to a named paper must not snap to it.
    const QPageSize size(sizePt, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

// The file under the PDF writer. The writer does not look at what its writes
// return, and a write the disk cuts short (full, or past a size limit)
// reports no error: here every short write is one, with the system's reason.
// The writer hands over a few dozen small pieces for every page; they are
// gathered and written in large blocks, so a long document does not cost a
// system call for each.
class TPdfOutputFile : public QFile
{
public:
    using QFile::QFile;
    const QString& Failure() const { return FFailure; }

    // Writes what has been gathered; false when the disk refused it.
    bool WriteGathered()
    {
        if (FGathered.isEmpty())
            return FFailure.isEmpty();
        const bool written = WriteThrough(FGathered.constData(), FGathered.size());
        FGathered.resize(0);   // the block stays for the next pieces
        return written;
    }

    void close() override
    {
        WriteGathered();
        QFile::close();
    }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (!FFailure.isEmpty())
            return -1;
        if (FGathered.size() + len > kBlock && !WriteGathered())
            return -1;
        if (len >= kBlock)
            return WriteThrough(data, len) ? len : -1;
        if (FGathered.capacity() < kBlock)
            FGathered.reserve(kBlock);
        FGathered.append(data, len);
        return len;
    }

private:
    static constexpr qint64 kBlock = 64 * 1024;
    QByteArray FGathered;
    QString FFailure;

    bool WriteThrough(const char* data, qint64 len)
    {
        qint64 done = QFile::writeData(data, len);
        while (done >= 0 && done < len) {
            const ssize_t n = ::write(handle(), data + done, size_t(len - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (FFailure.isEmpty())
                    FFailure = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                setErrorString(FFailure);
                return false;
            }
            done += n;
        }
        if (done < 0 && FFailure.isEmpty())
            FFailure = errorString();
        return done >= 0;
    }
};

TPdfDocument::TPdfDocument() = default;

TPdfDocument::~TPdfDocument()
{
    Cleanup();
}

void TPdfDocument::SetResolution(int dpi)
{
    if (!FActive)
        FResolution = std::clamp(dpi, 72, 9600);
}

void TPdfDocument::BeginDoc(const QString& fileName)
{
    if (FActive)
        throw EPdfDocumentError(QStringLiteral("The PDF document is already open."));
    if (fileName.isEmpty())
        throw EPdfDocumentError(QStringLiteral("No PDF file name given."));
    FFileName = fileName;
    FPageCount = 0;
    FFields.clear();
    FFieldNames.clear();
    try {
        FTemp = std::make_unique<TTempFileBeside>(fileName);
    } catch (const Exception& e) {
        throw EPdfDocumentError(e.Message());
    }
    // Our own file under the writer, so a failing write tells why.
    FOut = std::make_unique<TPdfOutputFile>(FTemp->FileName());
    if (!FOut->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const EPdfDocumentError error = WriteError();
        Cleanup();
        throw error;
    }
    FWriter = std::make_unique<QPdfWriter>(FOut.get());
    FWriter->setResolution(FResolution);
    FWriter->setCreator(FInfo.Creator);
    FWriter->setTitle(FInfo.Title);
    FActive = true;
}

void TPdfDocument::BeginPage(const QSizeF& sizePt)
{
    if (!FActive)
        throw EPdfDocumentError(QStringLiteral("The PDF document is not open."));
    const QSizeF size(std::max(1.0, sizePt.width()), std::max(1.0, sizePt.height()));
    FWriter->setPageLayout(LayoutFor(size));
    if (FPageCount == 0) {
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(FWriter.get()))
            throw EPdfDocumentError(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(FFileName)));
    } else if (!FWriter->newPage() || OutputFailed()) {
        if (OutputFailed())
            throw WriteError();
        throw EPdfDocumentError(QStringLiteral("Cannot start a new PDF page."));
    }
    FPageSize = size;
    ++FPageCount;
}

QPainter* TPdfDocument::Painter() const
{
    return FPageCount > 0 ? FPainter.get() : nullptr;
}

QString TPdfDocument::AddTextField(const TPdfTextField& field)
{
    if (!FActive || FPageCount == 0)
        throw EPdfDocumentError(QStringLiteral("A PDF field needs a page."));
    QString name = field.Name;
    if (name.isEmpty())
        name = QStringLiteral("Field");
    const auto used = [this](const QString& n) {
        return std::find(FFieldNames.begin(), FFieldNames.end(), n) != FFieldNames.end();
    };
    if (used(name)) {
        int n = 2;
        while (used(name + QLatin1Char('_') + QString::number(n)))
            ++n;
        name += QLatin1Char('_') + QString::number(n);
    }
    FFieldNames.push_back(name);
    TPlacedField placed{FPageCount - 1, field};
    placed.Field.Name = name;
    FFields.push_back(std::move(placed));
    return name;
}

void TPdfDocument::EndDoc()
{
    if (!FActive)
        throw EPdfDocumentError(QStringLiteral("The PDF document is not open."));
    try {
        if (FPageCount == 0)
            BeginPage(QSizeF(595, 842));   // a PDF holds at least one page
        const bool written = FPainter->end();
        FPainter.reset();
        FWriter.reset();
        if (!FOut->WriteGathered() || !FOut->flush() || OutputFailed())
            throw WriteError();
        FOut->close();
        if (OutputFailed())
            throw WriteError();
        FOut.reset();
        if (!written || QFileInfo(FTemp->FileName()).size() == 0)
            throw EPdfDocumentError(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(FFileName)));
        // Qt writes the title and the creator itself; the rest needs the update.
        const bool needsUpdate = !FFields.empty() || !FInfo.Subject.isEmpty() || !FInfo.Keywords.isEmpty() ||
                                 !FInfo.Author.isEmpty();
        if (needsUpdate)
            UpdatePdfFile(FTemp->FileName(), FInfo, FFields);
        FTemp->ReplaceTarget();
    } catch (const EPdfDocumentError&) {
        Cleanup();
        throw;
    } catch (const Exception& e) {
        Cleanup();
        throw EPdfDocumentError(e.Message());
    } catch (...) {
        Cleanup();
        throw;
    }
    FTemp.reset();
    FActive = false;
    FFields.clear();
}

void TPdfDocument::Abort()
{
    Cleanup();
}

bool TPdfDocument::OutputFailed() const
{
    return FOut && (FOut->error() != QFileDevice::NoError || !FOut->Failure().isEmpty());
}

EPdfDocumentError TPdfDocument::WriteError() const
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(FTemp ? FTemp->Target() : FFileName).absolutePath());
    const TPdfOutputFile* out = FOut.get();
    const QString reason = !out ? QString() : !out->Failure().isEmpty() ? out->Failure() : out->errorString();
    return EPdfDocumentError(QStringLiteral("Cannot write %1 in the folder %2: %3")
                                 .arg(QDir::toNativeSeparators(QFileInfo(FFileName).fileName()), folder, reason));
}

void TPdfDocument::Cleanup()
{
    if (FPainter && FPainter->isActive())
        FPainter->end();
    FPainter.reset();
    FWriter.reset();
    FOut.reset();
    FTemp.reset();   // removes an unfinished file
    FActive = false;
    FPageCount = 0;
}
