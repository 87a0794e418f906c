/*
 * Bridges TPicture and canvases. A metafile picture is reduced to enhanced-metafile bytes,
 * converting a placeable Windows metafile first, and those bytes are either measured through their
 * frame or played onto the canvas. A raster picture is instead decoded to an image at the target
 * size and stretched.
 */
#include "platform/emf/PictureDraw.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/WmfConverter.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsMetafile(const TPicture& picture)
{
    // Metafiles are recognised only by their graphic class name, not by their content.
    return picture.GraphicClassName() == QLatin1String("TMetafile");
}

} // namespace

QByteArray EnhancedMetafileBytes(const TPicture& picture, QStringList* problems)
{
    if (!IsMetafile(picture))
        return QByteArray();
    const QByteArray& data = picture.GraphicData();
    // Data without the placeable key is returned unchanged, leaving the reader or player to accept
    // or reject it.
    if (!IsPlaceableWmf(data))
        return data;
    // A conversion that throws yields empty bytes plus its message, which callers treat as nothing
    // to draw.
    try {
        return ConvertWmfToEmf(data, problems);
    } catch (const std::exception& e) {
        if (problems)
            *problems << ExceptionMessage(e);
        return QByteArray();
    }
}

TSize PictureSize(const TPicture& picture)
{
    if (!IsMetafile(picture))
        return TSize{picture.Width(), picture.Height()};
    const QByteArray emf = EnhancedMetafileBytes(picture);
    try {
        const std::optional<TPictureFrame> frame = MetafilePictureFrame(TEmfReader(emf));
        if (!frame)
            return TSize{};
        // Reference pixels to 0.01 mm to pixels at 96 dpi; a device of unknown
        // size counts as 96 dpi.
        const auto px = [](double length, double pixelsPerHmm) {
            // Example: a length of 600 at 0.06 pixels per 0.01 mm is 10000 units, which is 377.95
            // pixels at 96 dpi and rounds to 378.
            const double v = pixelsPerHmm > 0 ? length / pixelsPerHmm * 96 / 2540.0 : length;
            // Negative values become 0 and huge ones INT32_MAX before rounding.
            return int(std::lround(std::clamp(v, 0.0, double(INT32_MAX))));
        };
        return TSize{px(frame->Width, frame->PixelsPerHmmX), px(frame->Height, frame->PixelsPerHmmY)};
    } catch (const std::exception&) {
        return TSize{};
    }
}

QStringList StretchDrawPicture(TCanvas& canvas, const TRect& rect, const TPicture& picture, QString* refused)
{
    if (picture.IsEmpty())
        return {};
    if (!IsMetafile(picture)) {
        const QImage image = picture.ImageFor(std::abs(rect.Width()), std::abs(rect.Height()), refused);
        if (image.isNull())
            return {};
        // Data starting with these two bytes goes to StretchDrawJpeg, which gets JpegFor's result
        // together with the decoded image.
        if (picture.GraphicData().startsWith("\xFF\xD8"))
            canvas.StretchDrawJpeg(rect, picture.JpegFor(image), image);
        else
            canvas.StretchDraw(rect, image);
        return {};
    }
    QStringList problems;
    const QByteArray emf = EnhancedMetafileBytes(picture, &problems);
    // Problems from the conversion come first, then those from playing.
    if (!emf.isEmpty())
        problems << PlayMetafile(canvas, emf, rect);
    return problems;
}
