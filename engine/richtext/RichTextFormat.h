#pragma once
// What the RTF reader and writer agree on beyond QTextDocument's own
// formats: the picture data kept with an image (so a JPEG is written back as
// the same bytes), the default font of rich text, and the conversions between
// twips and the units of QTextDocument.

#include <QTextFormat>

#include <cmath>

namespace richtext {

// QTextImageFormat properties of a picture read from RTF.
constexpr int kPictureData = QTextFormat::UserProperty + 1;     // QByteArray: the encoded picture
constexpr int kPictureFormat = QTextFormat::UserProperty + 2;   // QString: "png" or "jpeg"
// QTextCharFormat property: the underline is of words only (the blanks
// between them, in runs of their own, are not underlined).
constexpr int kUnderlineWords = QTextFormat::UserProperty + 3;   // bool

// The RTF default: 12 points (\fs24), the first font of the table.
constexpr double kDefaultPointSize = 12.0;
// Default tab stops every half inch (\deftab720).
constexpr int kDefaultTabTwips = 720;

// QTextDocument measures indents, paragraph spacing and line heights in
// pixels of the paint device it lays out for, so the reader and the writer
// take that resolution. Tab stops and picture sizes it measures in pixels of
// the screen's resolution and scales them to the device itself.
inline double TwipsToPixels(double twips, int dpi) { return twips * dpi / 1440.0; }
inline int PixelsToTwips(double pixels, int dpi) { return int(std::lround(pixels * 1440.0 / dpi)); }
// Twips in one of those screen pixels (15 at 96 dpi).
double ScreenTwipsPerPixel();

} // namespace richtext
