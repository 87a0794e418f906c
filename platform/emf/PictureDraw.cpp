#include "platform/emf/PictureDraw.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/WmfConverter.h"
#include "platform/graphics/Graphics.h"

#include <cmath>

namespace {

bool IsMetafile(const TPicture& picture)
{
    return picture.GraphicClassName() == QLatin1String("TMetafile");
}

} // namespace

QByteArray EnhancedMetafileBytes(const TPicture& picture, QStringList* problems)
{
    if (!IsMetafile(picture))
        return QByteArray();
    const QByteArray& data = picture.GraphicData();
    if (!IsPlaceableWmf(data))
        return data;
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
        // The frame is in 0.01 mm, right and bottom included.
        const TRect frame = TEmfReader(emf).Frame();
        const auto px = [](int from, int to) { return int(std::lround((double(to) - from + 1) * 96 / 2540.0)); };
        return TSize{px(frame.Left, frame.Right), px(frame.Top, frame.Bottom)};
    } catch (const std::exception&) {
        return TSize{};
    }
}

QStringList StretchDrawPicture(TCanvas& canvas, const TRect& rect, const TPicture& picture)
{
    if (picture.IsEmpty())
        return {};
    if (!IsMetafile(picture)) {
        const QImage image = picture.ImageFor(rect.Width(), rect.Height());
        if (image.isNull())
            return {};
        if (picture.GraphicData().startsWith("\xFF\xD8"))
            canvas.StretchDrawJpeg(rect, picture.GraphicData(), image);
        else
            canvas.StretchDraw(rect, image);
        return {};
    }
    QStringList problems;
    const QByteArray emf = EnhancedMetafileBytes(picture, &problems);
    if (!emf.isEmpty())
        problems << PlayMetafile(canvas, emf, rect);
    return problems;
}
