#pragma once
// The resolution a picture file states for its pixels, read from the file's
// own header fields: PNG pHYs, JPEG JFIF density or EXIF resolution, TIFF
// resolution tags, BMP pixels per metre. Image readers report a default
// when a file states none, so the fields are read here instead.

#include <QByteArray>

#include <optional>

class TPicture;

struct TPixelsPerInch
{
    double X = 96;
    double Y = 96;
};

// Pictures that state no resolution are taken at this many pixels per inch.
inline constexpr double kDefaultPicturePixelsPerInch = 96;

// The resolution the file states; none when it states none, only an aspect
// ratio, or an unlikely one (below 10 or above 20,000 pixels per inch, as
// left by programs that write 1 for "unknown").
std::optional<TPixelsPerInch> StatedPixelsPerInch(const QByteArray& fileBytes);

// The resolution a picture is placed at when not stretched: what its file
// states, else 96 pixels per inch (also for metafiles, whose size is
// already given at 96).
TPixelsPerInch PicturePixelsPerInch(const TPicture& picture);
