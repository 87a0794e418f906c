#include "platform/emf/Metafile.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

const ClassInfo& TMetafile::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TMetafile, TPersistent>(QStringLiteral("TMetafile")).Build();
    return info;
}

namespace {

// Largest metafile read from a stream: far above any page, small enough that
// a corrupt size cannot exhaust memory.
constexpr qint64 kMaxMetafileBytes = 1LL << 30;

int SizeFromHeader(const TEmfReader& r, bool horizontal)
{
    const TRect frame = r.Frame();
    const TSize px = r.DevicePixels();
    const TSize um = r.DeviceMicrometers();
    const TSize mm = r.DeviceMillimeters();
    const int64_t frameLen = int64_t(horizontal ? frame.Right - frame.Left : frame.Bottom - frame.Top) + 1;
    const int64_t pixels = horizontal ? px.cx : px.cy;
    const int64_t micro = horizontal ? um.cx : um.cy;
    const int64_t milli = horizontal ? mm.cx : mm.cy;
    if (frameLen > 0 && pixels > 0 && micro > 0)
        return int(std::clamp<int64_t>(DivRoundHalfEven(frameLen * 10 * pixels, micro), 0, INT32_MAX));
    if (frameLen > 0 && pixels > 0 && milli > 0)
        return int(std::clamp<int64_t>(DivRoundHalfEven(frameLen * pixels, milli * 100), 0, INT32_MAX));
    const TRect b = r.Bounds();
    return std::max(0, horizontal ? b.Right - b.Left + 1 : b.Bottom - b.Top + 1);
}

} // namespace

void TMetafile::LoadFromBytes(const QByteArray& data)
{
    const TEmfReader reader(data);   // checks the header
    FWidth = SizeFromHeader(reader, true);
    FHeight = SizeFromHeader(reader, false);
    FData = data;
}

void TMetafile::LoadFromStream(QIODevice& stream)
{
    const QByteArray head = stream.read(kEmfHeaderMinSize);
    if (head.size() < kEmfHeaderMinSize)
        throw EReadError(QStringLiteral("Invalid metafile: the data is too short for a header"));
    const qint64 total = qFromLittleEndian<quint32>(head.constData() + 48);
    if (total < kEmfHeaderMinSize || total > kMaxMetafileBytes)
        throw EInvalidGraphic(QStringLiteral("Invalid metafile: bad size in the header"));
    QByteArray data = head;
    data.append(stream.read(total - kEmfHeaderMinSize));
    if (data.size() != total)
        throw EReadError(QStringLiteral("Invalid metafile: the data ends early"));
    LoadFromBytes(data);
}

void TMetafile::SaveToStream(QIODevice& stream) const
{
    if (stream.write(FData) != FData.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

void TMetafile::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TMetafile::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(FData) != FData.size() || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
}

int TMetafile::MMWidth() const
{
    if (FData.isEmpty())
        return 0;
    const TEmfReader r(FData);
    return r.Frame().Right - r.Frame().Left + 1;
}

int TMetafile::MMHeight() const
{
    if (FData.isEmpty())
        return 0;
    const TEmfReader r(FData);
    return r.Frame().Bottom - r.Frame().Top + 1;
}

void TMetafile::Assign(const TPersistent* source)
{
    if (const auto* m = ObjectCast<TMetafile>(source)) {
        FData = m->FData;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        return;
    }
    TPersistent::Assign(source);
}
