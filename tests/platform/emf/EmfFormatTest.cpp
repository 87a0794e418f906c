// The bytes of recorded pages are enhanced metafiles as other programs read
// them, and the reader refuses malformed data instead of running past it.

#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "tests/platform/emf/DrawingScene.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace lm::test;

namespace {

uint32_t U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QByteArray RecordScene(int dpi = 96)
{
    TMetafile mf;
    mf.SetWidth(kSceneWidth);
    mf.SetHeight(kSceneHeight);
    {
        TMetafileCanvas c(&mf, dpi, dpi);
        DrawScene(c);
    }
    return mf.Data();
}

// Record types with their offsets, walked without the library's reader.
std::vector<std::pair<uint32_t, qsizetype>> Walk(const QByteArray& b)
{
    std::vector<std::pair<uint32_t, qsizetype>> out;
    qsizetype pos = 0;
    while (pos + 8 <= b.size()) {
        const uint32_t type = U32(b, pos), size = U32(b, pos + 4);
        EXPECT_GE(size, 8u);
        EXPECT_EQ(size % 4, 0u) << "record " << type << " at " << pos;
        out.emplace_back(type, pos);
        if (size < 8)
            break;
        pos += size;
    }
    EXPECT_EQ(pos, b.size());
    return out;
}

} // namespace

TEST(EmfFormat, RecordedPageHasAValidHeaderAndRecordLayout)
{
    const QByteArray b = RecordScene();
    ASSERT_GE(b.size(), 108);
    EXPECT_EQ(U32(b, 0), 1u);                       // header record
    EXPECT_EQ(U32(b, 4), 108u);
    EXPECT_EQ(U32(b, 40), 0x464D4520u);             // " EMF"
    EXPECT_EQ(U32(b, 44), 0x10000u);
    EXPECT_EQ(U32(b, 48), uint32_t(b.size()));      // nBytes
    const auto records = Walk(b);
    EXPECT_EQ(U32(b, 52), uint32_t(records.size())); // nRecords, header and EOF included
    EXPECT_EQ(records.back().first, uint32_t(EMR_EOF));
    EXPECT_EQ(U32(b, records.back().second + 16), 20u);   // nSizeLast
    // Reference device: the page in pixels, millimetres and micrometres.
    EXPECT_EQ(int32_t(U32(b, 72)), kSceneWidth);
    EXPECT_EQ(int32_t(U32(b, 76)), kSceneHeight);
    EXPECT_EQ(int32_t(U32(b, 80)), 169);   // 640 px at 96 dpi
    EXPECT_EQ(int32_t(U32(b, 100)), 169333);
    // Frame in 0.01 mm, inclusive.
    EXPECT_EQ(int32_t(U32(b, 32)), 16932);
    // Bounds cover what was drawn and stay on the page.
    const int l = int32_t(U32(b, 8)), t = int32_t(U32(b, 12)), r = int32_t(U32(b, 16)), bo = int32_t(U32(b, 20));
    EXPECT_GE(l, 0);
    EXPECT_GE(t, 0);
    EXPECT_LT(r, kSceneWidth);
    EXPECT_LT(bo, kSceneHeight);
    EXPECT_LT(l, 20);
    EXPECT_GT(bo, 850);

    // Only records that page replay applies; never saved states, world
    // transforms, extended pens, comments or polypolygons.
    const std::set<uint32_t> allowed = {
        EMR_HEADER, EMR_EOF, EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO,
        EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16, EMR_POLYLINETO16, EMR_SETPIXELV,
        EMR_SETBKMODE, EMR_SETPOLYFILLMODE, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETBKCOLOR,
        EMR_SETTEXTCOLOR, EMR_MOVETOEX, EMR_LINETO, EMR_EXCLUDECLIPRECT, EMR_INTERSECTCLIPRECT,
        EMR_EXTSELECTCLIPRGN, EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_EXTCREATEFONTINDIRECTW,
        EMR_DELETEOBJECT, EMR_ANGLEARC, EMR_ELLIPSE, EMR_RECTANGLE, EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE,
        EMR_ARCTO, EMR_EXTFLOODFILL, EMR_SETARCDIRECTION, EMR_BEGINPATH, EMR_ENDPATH, EMR_FILLPATH,
        EMR_STROKEANDFILLPATH, EMR_STROKEPATH, EMR_ABORTPATH, EMR_SELECTCLIPPATH, EMR_BITBLT, EMR_STRETCHDIBITS,
        EMR_EXTTEXTOUTW,
    };
    std::set<uint32_t> seen;
    uint32_t maxHandle = 0;
    for (const auto& [type, pos] : records) {
        seen.insert(type);
        EXPECT_TRUE(allowed.count(type)) << EmfRecordName(type).toStdString();
        if (type == EMR_CREATEPEN || type == EMR_CREATEBRUSHINDIRECT || type == EMR_EXTCREATEFONTINDIRECTW
            || type == EMR_DELETEOBJECT || (type == EMR_SELECTOBJECT && !(U32(b, pos + 8) & 0x80000000u)))
            maxHandle = std::max(maxHandle, U32(b, pos + 8));
        if (type == EMR_EXTSELECTCLIPRGN)
        {
            EXPECT_EQ(U32(b, pos + 8), 0u);   // no region data
        }
    }
    EXPECT_GT(uint32_t(qFromLittleEndian<quint16>(b.constData() + 56)), maxHandle);
    // The scene's saved states, clipping and paths show as explicit records.
    for (uint32_t t : {EMR_EXTSELECTCLIPRGN, EMR_INTERSECTCLIPRECT, EMR_EXCLUDECLIPRECT, EMR_SELECTCLIPPATH,
                       EMR_FILLPATH, EMR_STROKEPATH, EMR_STRETCHDIBITS, EMR_BITBLT, EMR_EXTTEXTOUTW})
        EXPECT_TRUE(seen.count(t)) << EmfRecordName(t).toStdString();
}

TEST(EmfFormat, TextRecordsCarryEveryAdvance)
{
    TMetafile mf;
    mf.SetWidth(200);
    mf.SetHeight(100);
    {
        TMetafileCanvas c(&mf);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.TextOut(5, 5, QStringLiteral("Wig"));
    }
    const QByteArray b = mf.Data();
    bool found = false;
    for (const auto& [type, pos] : Walk(b)) {
        if (type != EMR_EXTTEXTOUTW)
            continue;
        found = true;
        const uint32_t n = U32(b, pos + 44), offString = U32(b, pos + 48), offDx = U32(b, pos + 72);
        ASSERT_EQ(n, 3u);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + pos + offString), 3),
                  QStringLiteral("Wig"));
        int sum = 0;
        for (uint32_t i = 0; i < n; ++i)
            sum += int32_t(U32(b, pos + offDx + 4 * i));
        TMetafile probe;
        TMetafileCanvas m(&probe);
        m.Font()->SetName(QStringLiteral("Arial"));
        EXPECT_EQ(sum, m.TextWidth(QStringLiteral("Wig")));
    }
    EXPECT_TRUE(found);
}

TEST(EmfFormat, ObjectsAreCreatedOnceAndLimited)
{
    TMetafile mf;
    mf.SetWidth(300);
    mf.SetHeight(300);
    {
        TMetafileCanvas c(&mf);
        for (int i = 0; i < 100; ++i) {
            c.Font()->SetName(i % 2 ? QStringLiteral("Arial") : QStringLiteral("Courier New"));
            c.TextOut(0, i, QStringLiteral("x"));
        }
    }
    int fonts = 0;
    for (const auto& [type, pos] : Walk(mf.Data()))
        fonts += type == EMR_EXTCREATEFONTINDIRECTW;
    EXPECT_EQ(fonts, 2);

    TMetafile many;
    many.SetWidth(300);
    many.SetHeight(300);
    {
        TMetafileCanvas c(&many);
        for (int i = 0; i < 300; ++i) {
            c.Pen()->SetColor(TColor(i));
            c.MoveTo(0, 0);
            c.LineTo(10, i);
        }
    }
    int deletes = 0;
    for (const auto& [type, pos] : Walk(many.Data()))
        deletes += type == EMR_DELETEOBJECT;
    EXPECT_GT(deletes, 200);
    EXPECT_LE(qFromLittleEndian<quint16>(many.Data().constData() + 56), 64);
}

TEST(EmfFormat, ReaderRefusesMalformedRecords)
{
    QByteArray good = RecordScene();
    auto walk = [](const QByteArray& data) {
        TEmfReader r(data);
        TEmfRecord rec;
        int n = 0;
        while (r.Next(rec))
            ++n;
        return n;
    };
    EXPECT_GT(walk(good), 10);
    EXPECT_THROW(walk(good.left(40)), EInvalidGraphic);
    QByteArray notHeader = good;
    qToLittleEndian<quint32>(2, notHeader.data());
    EXPECT_THROW(walk(notHeader), EInvalidGraphic);
    const qsizetype first = 108;   // the record after the header
    for (uint32_t badSize : {0u, 6u, 13u, 0x7FFFFFF0u}) {
        QByteArray bad = good;
        qToLittleEndian<quint32>(badSize, bad.data() + first + 4);
        EXPECT_THROW(walk(bad), EInvalidGraphic) << badSize;
    }
    // Data that ends without an EOF record ends the walk.
    const QByteArray cut = good.left(first + qFromLittleEndian<quint32>(good.constData() + first + 4));
    EXPECT_EQ(walk(cut), 1);
}

TEST(EmfFormat, MetafileFilesRoundTrip)
{
    QTemporaryDir dir;
    for (int dpi : {96, 600}) {
        TMetafile mf;
        mf.SetWidth(dpi == 96 ? 794 : 4961);
        mf.SetHeight(dpi == 96 ? 1123 : 7016);
        {
            TMetafileCanvas c(&mf, dpi, dpi);
            c.Rectangle(0, 0, mf.Width(), mf.Height());
        }
        const QString file = dir.filePath(QStringLiteral("page%1.emf").arg(dpi));
        mf.SaveToFile(file);
        TMetafile back;
        back.LoadFromFile(file);
        EXPECT_EQ(back.Data(), mf.Data());
        EXPECT_EQ(back.Width(), mf.Width());
        EXPECT_EQ(back.Height(), mf.Height());
        EXPECT_NEAR(back.MMWidth(), 21000, 30);   // A4 width in 0.01 mm, within a pixel

        QBuffer buffer;
        buffer.setData(mf.Data().left(mf.Data().size() - 8));
        buffer.open(QIODevice::ReadOnly);
        TMetafile cut;
        EXPECT_THROW(cut.LoadFromStream(buffer), EReadError);
    }
    TMetafile none;
    EXPECT_THROW(none.LoadFromBytes(QByteArray("not a metafile at all, but long enough to hold a header of one.........")),
                 EInvalidGraphic);
}

// Another program reads our pages: the converter in the emf2svg package walks
// every record and draws the texts.
TEST(EmfFormat, OtherReadersOpenRecordedPages)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (tool.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    QTemporaryDir dir;
    TMetafile mf;
    mf.LoadFromBytes(RecordScene());
    const QString in = dir.filePath(QStringLiteral("scene.emf")), out = dir.filePath(QStringLiteral("scene.svg"));
    mf.SaveToFile(in);
    QProcess p;
    p.start(tool, {QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    QFile svg(out);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Bold Arial text")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-family=\"Times New Roman\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<image")));
}
