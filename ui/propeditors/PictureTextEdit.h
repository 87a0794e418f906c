#pragma once
// The text edit of the strings editor. In rich mode it also takes pictures
// pasted or dropped: an image on the clipboard, or the URL of a local PNG or
// JPEG file. A pasted picture is kept as PNG, a file as its own bytes, so the
// rich text writes it back as it came.

#include <QTextEdit>

class QImage;
class QMimeData;

class TPictureTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    using QTextEdit::QTextEdit;

    // Off (the default) for plain lines: pictures are not taken then.
    void SetTakesPictures(bool value) { FTakesPictures = value; }
    bool TakesPictures() const { return FTakesPictures; }

    // Places the picture at the caret; data and format ("png" or "jpeg") are
    // the bytes kept with it (PNG of the image when empty).
    void InsertPicture(const QImage& image, const QByteArray& data = {}, const QString& format = {});

    // Files larger than this are not read.
    static constexpr qint64 kMaxPictureFileBytes = 32 << 20;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool FTakesPictures = false;
    int FPictureCount = 0;

    // Inserts the pictures of the data; false when it carries none.
    bool InsertPicturesOf(const QMimeData* source);
};
