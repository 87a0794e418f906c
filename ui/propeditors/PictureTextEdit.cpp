/*
 * Takes pasted or dropped pictures in a QTextEdit when picture taking is on, preferring local PNG
 * or JPEG files, kept as their own bytes, over a clipboard image, kept as PNG. Each picture
 * becomes a document resource under a new name and is inserted as an image format carrying its
 * bytes and format; anything else goes to QTextEdit's default handling.
 */
#include "ui/propeditors/PictureTextEdit.h"

#include "engine/richtext/RichTextFormat.h"
#include "engine/richtext/RtfReader.h"
#include "platform/ini/BoundedFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

namespace picture_text_edit {

// The kinds of file the rich text keeps as their own bytes.
QString KeptFormatOf(const QByteArray& data)
{
    // QBuffer needs a non-const array; it is opened read-only, and imageFormat judges the content,
    // not a file name.
    QBuffer buffer(const_cast<QByteArray*>(&data));
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "png")
        return QStringLiteral("png");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpeg");
    // Any other format, GIF for example, gives an empty string, and InsertPicturesOf skips that
    // file.
    return {};
}

bool HasPictureFile(const QMimeData* source)
{
    if (!source->hasUrls())
        return false;
    // Any local file counts here, image or not; when none proves usable, insertFromMimeData falls
    // back to the default paste.
    for (const QUrl& url : source->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace picture_text_edit

bool TPictureTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    using namespace picture_text_edit;
    if (FTakesPictures && (source->hasImage() || HasPictureFile(source)))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TPictureTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (FTakesPictures && InsertPicturesOf(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

bool TPictureTextEdit::InsertPicturesOf(const QMimeData* source)
{
    using namespace picture_text_edit;
    // Files first: their own bytes keep a JPEG a JPEG.
    bool inserted = false;
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls()) {
            if (!url.isLocalFile())
                continue;
            // A file that cannot be read within kMaxPictureFileBytes is skipped.
            const std::optional<QByteArray> data = ReadBoundedFile(url.toLocalFile(), kMaxPictureFileBytes);
            if (!data)
                continue;
            const QString format = KeptFormatOf(*data);
            const QImage image = QImage::fromData(*data);
            if (format.isEmpty() || image.isNull())
                continue;
            InsertPicture(image, *data, format);
            inserted = true;
        }
    }
    // The clipboard image is tried only when no file was inserted, so data carrying both gives the
    // files alone.
    if (inserted)
        return true;
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            InsertPicture(image);
            return true;
        }
    }
    return false;
}

void TPictureTextEdit::InsertPicture(const QImage& image, const QByteArray& data, const QString& format)
{
    using namespace richtext;
    QByteArray bytes = data;
    QString kind = format;
    // Data without a format, or a format without data, is replaced by a PNG encoding of the image.
    if (bytes.isEmpty() || kind.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = QStringLiteral("png");
    }
    // The document's own pictures are named "rtfpicture:N"; pasted ones
    // have names of their own so neither replaces the other.
    const QString name = QStringLiteral("pastedpicture:%1").arg(++FPictureCount);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    // Shown at its size in pixels, within the largest size rich text keeps.
    const double most = kRtfMaxTwips / ScreenTwipsPerPixel();
    // The scale only shrinks: with a limit of 1000 pixels, 2000 x 500 gives scale 0.5 and 1000 x
    // 250; max(1, ...) keeps a zero dimension from dividing by zero.
    const double scale = std::min({1.0, most / std::max(1, image.width()), most / std::max(1, image.height())});
    f.setWidth(std::max(1.0, image.width() * scale));
    f.setHeight(std::max(1.0, image.height() * scale));
    f.setProperty(kPictureData, bytes);
    f.setProperty(kPictureFormat, kind);
    QTextCursor cursor = textCursor();
    cursor.insertImage(f);
    setTextCursor(cursor);
}
