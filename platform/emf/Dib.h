#pragma once
// Device-independent bitmaps as metafiles carry them: a BITMAPINFOHEADER
// (with its colour table or bit masks) and the pixel rows.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_JPEG = 4;
constexpr uint32_t BI_PNG = 5;

// The image as a 24-bit bottom-up bitmap; transparent pixels are laid over
// white, since the bitmap calls of the metafile carry no transparency.
void ImageToDib(const QImage& image, QByteArray& info, QByteArray& bits);

// Whether some pixel of the image is not fully opaque.
bool HasTransparency(const QImage& image);

// The image as a 32-bit bottom-up bitmap of premultiplied blue, green, red
// and alpha, as alpha-blend records carry it.
void ImageToAlphaDib(const QImage& image, QByteArray& info, QByteArray& bits);

// A 40-byte bottom-up bitmap header (top-down for a negative height) with
// colorsUsed colour-table entries after it; 96 dpi unless given.
QByteArray BitmapInfoHeader(int width, int height, int bitCount, uint32_t compression, uint32_t imageSize,
                            uint32_t colorsUsed = 0, int pixelsPerMeterX = 3780, int pixelsPerMeterY = 3780);

// The header of a bitmap whose bits are a whole JPEG file of the given size.
QByteArray JpegDibInfo(int width, int height, int jpegSize);

// The compression the bitmap's header names (BI_RGB when unreadable).
uint32_t DibCompression(const uint8_t* info, int infoSize);

// The bitmap as an image (Format_RGB32), or a null image when the info or the
// bits are malformed or too large (more than 64 million pixels). usage is
// DIB_RGB_COLORS or DIB_PAL_COLORS (palette indices become grey levels).
QImage DibToImage(const uint8_t* info, int infoSize, const uint8_t* bits, int bitsSize, uint32_t usage);
// As DibToImage, but a 32-bit bitmap keeps its (premultiplied) alpha and
// comes as Format_ARGB32_Premultiplied; a PNG as its own alpha.
QImage DibToAlphaImage(const uint8_t* info, int infoSize, const uint8_t* bits, int bitsSize, uint32_t usage);

// The bytes of a packed bitmap (header, bit masks and colour table, then
// the bits) that come before its bits; 0 when the header is unreadable or
// they run past size.
int DibInfoSize(const uint8_t* dib, int size);

// Width and height that a bitmap's header announces (0, 0 when unreadable).
bool DibSize(const uint8_t* info, int infoSize, int& width, int& height);

// The source rectangle of a blit in the decoded image's top-down rows: a
// bottom-up bitmap measures ySrc from its last row. An invalid rectangle when
// the size is zero (the whole image).
QRect DibSourceRect(const uint8_t* info, int infoSize, int xSrc, int ySrc, int cxSrc, int cySrc);
