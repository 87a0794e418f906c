#pragma once
// Pictures on a canvas: raster pictures as bitmaps, metafiles as vectors
// (an enhanced metafile plays its records; a placeable Windows metafile is
// converted into enhanced-metafile records first and played the same way).

#include "platform/emf/GdiTypes.h"

#include <QStringList>

class TCanvas;
class TPicture;

// The picture's size in pixels: a raster picture's own, a metafile's frame
// (its bounds when the frame is damaged) at 96 dpi; (0, 0) for an empty or
// unreadable picture.
TSize PictureSize(const TPicture& picture);

// Draws the picture stretched into rect. Returns what went wrong while
// playing a metafile (a malformed record: what was drawn before it stays).
// A raster picture too large to decode whole is drawn from an image decoded
// at the size of rect; one that cannot be decoded draws nothing and gives
// the reason in refused.
QStringList StretchDrawPicture(TCanvas& canvas, const TRect& rect, const TPicture& picture,
                               QString* refused = nullptr);

// The enhanced-metafile bytes of a metafile picture (a Windows metafile
// converted, its problems added to problems when given); empty for other
// pictures and for data that is no metafile.
QByteArray EnhancedMetafileBytes(const TPicture& picture, QStringList* problems = nullptr);
