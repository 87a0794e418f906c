// A text run far longer than the page (a caption of megabytes) is recorded and
// reaches the output device only with the glyphs that can show: what is
// drawn looks the same, and neither the page's metafile nor the PDF carries
// the rest.

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

const int kLongRun = 200000;

QString Letters(int count)
{
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

void DrawRunOn(TCanvas& canvas, uint32_t align, int x, const QString& text)
{
    canvas.Font()->SetName(QStringLiteral("Arial"));
    canvas.Font()->SetSize(10);
    canvas.Brush()->SetStyle(bsClear);
    canvas.SetTextAlign(align);
    // Even advances: a part of the run lands where it lands in the whole.
    const std::vector<int> dx(size_t(text.size()), 7);
    canvas.ExtTextOut(x, 100, 0, nullptr, text, dx.data());
}

void DrawRun(QPainter& painter, int dpi, uint32_t align, int x, const QString& text)
{
    TPainterCanvas canvas(&painter, dpi, dpi);
    DrawRunOn(canvas, align, x, text);
}

QByteArray Recorded(uint32_t align, int x, const QString& text)
{
    TMetafile mf;
    mf.SetWidth(600);
    mf.SetHeight(200);
    TMetafileCanvas canvas(&mf, 96, 96);
    DrawRunOn(canvas, align, x, text);
    canvas.Finish();
    return mf.Data();
}

QImage Replayed(const QByteArray& emf)
{
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    TEmfPlayer(&canvas).Play(emf);
    return image;
}

QImage Drawn(uint32_t align, int x, const QString& text)
{
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawRun(painter, 96, align, x, text);
    return image;
}

// Size of the PDF with its streams uncompressed (qpdf --qdf).
qint64 UncompressedPdfSize(const QString& file, const QString& text)
{
    {
        QPdfWriter writer(file);
        writer.setResolution(600);
        QPainter painter(&writer);
        DrawRun(painter, 600, TA_LEFT | TA_TOP, 200, text);
    }
    const QString out = file + QStringLiteral(".qdf");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), file, out});
    if (!qpdf.waitForFinished(60000))
        return -1;
    return QFile(out).size();
}

} // namespace

TEST(PainterCanvasLongText, OnlyTheGlyphsThatCanShowAreDrawn)
{
    const QString text = Letters(kLongRun);
    // Left-aligned, the run leaves the device to the right; right-aligned,
    // it comes in from far off its left edge.
    EXPECT_EQ(Drawn(TA_LEFT | TA_TOP, 20, text), Drawn(TA_LEFT | TA_TOP, 20, text.left(400)));
    EXPECT_EQ(Drawn(TA_RIGHT | TA_TOP, 580, text), Drawn(TA_RIGHT | TA_TOP, 580, text.right(400)));

    QTemporaryDir dir;
    const qint64 whole = UncompressedPdfSize(dir.filePath(QStringLiteral("whole.pdf")), text);
    const qint64 start = UncompressedPdfSize(dir.filePath(QStringLiteral("start.pdf")), text.left(2000));
    ASSERT_GT(start, 0);
    EXPECT_LT(whole, start + 16 * 1024);
}

TEST(PainterCanvasLongText, ALongRunIsRecordedNearThePageOnly)
{
    const QString text = Letters(kLongRun);
    for (const uint32_t align : {uint32_t(TA_LEFT), uint32_t(TA_RIGHT), uint32_t(TA_CENTER)}) {
        const int x = align == TA_LEFT ? 20 : align == TA_RIGHT ? 580 : 300;
        const QByteArray whole = Recorded(align | TA_TOP, x, text);
        // A page width on either side stays: some thousand characters, not
        // six bytes for each of the run's.
        EXPECT_LT(whole.size(), 64 * 1024) << align;
        EXPECT_EQ(Replayed(whole), Drawn(align | TA_TOP, x, text)) << align;
    }
    // Runs of ordinary length are recorded as they are.
    const QString line = Letters(3000);
    EXPECT_GT(Recorded(TA_LEFT | TA_TOP, 20, line).size(), 3000 * 6);
}

namespace {

// The recorder as it is: the canvas hands it long runs already narrowed.
class TNarrowingCanvas : public TMetafileCanvas
{
public:
    using TMetafileCanvas::TMetafileCanvas;
    using TCanvas::TextAdvances;
};

// The recorder taking every run whole from the canvas and narrowing it from
// all its advances: what is recorded must not differ.
class TWholeRunCanvas : public TMetafileCanvas
{
public:
    using TMetafileCanvas::TMetafileCanvas;
    using TCanvas::TextAdvances;

private:
    bool DevTextReach(int64_t&, int64_t&) const override { return false; }
};

struct TRunCase
{
    const char* Name;
    uint32_t Align;
    int X;
    bool Scaled;      // logical units of 377/1000 pixel
    bool Advances;    // the caller's own, uneven
    bool Surrogates;  // a pair every five code units, some across the canvas's parts
    bool Clipped;
    bool ByTextOut;
};

struct TRecordedRun
{
    QByteArray Emf;
    size_t Held = 0;
    TPoint Pen;
};

template <class TRecorder>
TRecordedRun RecordRun(const TRunCase& c, const QString& text)
{
    TMetafile mf;
    mf.SetWidth(600);
    mf.SetHeight(200);
    TRecordedRun out;
    {
        TRecorder canvas(&mf, 96, 96);
        if (c.Scaled) {
            canvas.SetMapMode(MM_ANISOTROPIC);
            canvas.SetWindowExtEx(1000, 1000);
            canvas.SetViewportExtEx(377, 377);
        }
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(10);
        canvas.Brush()->SetStyle(bsClear);
        canvas.SetTextAlign(c.Align | TA_TOP);
        std::vector<int> dx;
        if (c.Advances)
            for (qsizetype i = 0; i < text.size(); ++i)
                dx.push_back(5 + int(i % 4));
        const TRect clip(c.X - 3000, 50, c.X + 3000, 150);
        if (c.ByTextOut)
            canvas.TextOut(c.X, 100, text);
        else
            canvas.ExtTextOut(c.X, 100, c.Clipped ? ETO_CLIPPED : 0, &clip, text, dx.empty() ? nullptr : dx.data());
        out.Held = canvas.TextAdvances().capacity();
        out.Pen = canvas.PenPos();
        canvas.Finish();
    }
    out.Emf = mf.Data();
    return out;
}

} // namespace

TEST(PainterCanvasLongText, TheCanvasHoldsTheAdvancesOfTheRecordedPartOnly)
{
    const int n = 1000000;
    const QString letters = Letters(n);
    QString mixed;
    mixed.reserve(n);
    while (mixed.size() < n)
        mixed += QStringLiteral("abc\U0001F600");
    const TRunCase cases[] = {
        {"left", TA_LEFT, 20, false, false, false, false, false},
        {"right", TA_RIGHT, 580, false, false, false, false, false},
        {"center", TA_CENTER, 300, false, false, false, false, false},
        {"left, own advances", TA_LEFT, 20, false, true, false, false, false},
        {"right, own advances, clipped", TA_RIGHT, 580, false, true, false, true, false},
        {"scaled left", TA_LEFT, 60, true, false, false, false, false},
        {"scaled right, own advances", TA_RIGHT, 1500, true, true, false, false, false},
        {"surrogates center", TA_CENTER, 300, false, false, true, false, false},
        {"surrogates right", TA_RIGHT, 577, false, false, true, false, false},
        {"nowhere near the page", TA_LEFT, -5000000, false, true, true, false, false},
        {"text out", TA_LEFT, 20, false, false, false, false, true},
        {"scaled text out", TA_LEFT, 60, true, false, false, false, true},
    };
    for (const TRunCase& c : cases) {
        const QString& text = c.Surrogates ? mixed : letters;
        const TRecordedRun narrowed = RecordRun<TNarrowingCanvas>(c, text);
        const TRecordedRun whole = RecordRun<TWholeRunCanvas>(c, text);
        EXPECT_EQ(narrowed.Emf, whole.Emf) << c.Name;
        EXPECT_EQ(narrowed.Pen, whole.Pen) << c.Name;
        // Some thousand advances near the page, not four bytes a character.
        EXPECT_LT(narrowed.Held, 16384u) << c.Name;
        EXPECT_GE(whole.Held, size_t(n)) << c.Name;
        EXPECT_LT(narrowed.Emf.size(), 64 * 1024) << c.Name;
    }
}
