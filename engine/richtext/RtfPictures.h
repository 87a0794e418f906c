#pragma once
// The pictures RTF carries besides PNG and JPEG, made into the picture files
// the picture objects draw, so that rich text draws them the same way:
// Windows metafiles (\wmetafile: the records without the placeable header
// of a picture file), enhanced metafiles (\emfblip), device-independent
// bitmaps (\dibitmap: header and bits without the file header) and
// device-dependent bitmaps (\wbitmap: bare rows of pixels).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

enum class TRtfPictureKind { None, Png, Jpeg, WindowsMetafile, EnhancedMetafile, Dib, DeviceBitmap };

// What the picture group says beside its data.
struct TRtfPictureInfo
{
    TRtfPictureKind Kind = TRtfPictureKind::None;
    int PicW = 0, PicH = 0;   // pixels of a bitmap; 0.01 mm of a metafile
    int BitsPixel = 1, Planes = 1, WidthBytes = 0;   // of a device-dependent bitmap
};

// A picture read: how it shows, and what a writer writes back.
struct TRtfPicture
{
    QImage Image;          // a metafile's drawn at the screen's resolution
    QByteArray Data;       // PNG, JPEG, enhanced-metafile or packed-bitmap bytes
    QString Format;        // "png", "jpeg", "emf" or "bmp"
    QSizeF Size;           // its own size in screen pixels
};

// The picture of the data; nothing when the data is no such picture.
std::optional<TRtfPicture> DecodeRtfPicture(const TRtfPictureInfo& info, const QByteArray& data);

// An enhanced metafile's size in 0.01 mm, as \picw and \pich give it.
QSize MetafileHimetricSize(const QByteArray& emf);
