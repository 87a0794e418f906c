#pragma once
// Draws the pictures of a laid-out rich text: a metafile as vectors through
// the metafile player when the text is drawn onto a canvas (a page), every
// other picture, and a metafile on any other device, as Qt draws images.

#include <QObject>
#include <QStringList>
#include <QTextObjectInterface>

class QAbstractTextDocumentLayout;

class TRichTextPictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Takes over the layout's pictures; the layout owns the handler.
    explicit TRichTextPictureHandler(QAbstractTextDocumentLayout* layout);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

    // What the metafiles drawn since the last call could draw only in part.
    QStringList TakeProblems();

private:
    // Qt's own handler of images: sizes every picture and draws the bitmaps.
    QTextObjectInterface* FImages;
    QStringList FProblems;
};
