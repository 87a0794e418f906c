// Text runs change the painter's state only when it changes: a large export
// draws hundreds of thousands of runs, and each state change is work and
// bytes for the output device.

#include "platform/emf/PainterCanvas.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The page content of a PDF with its streams uncompressed (qpdf --qdf).
QByteArray UncompressedPdf(const QString& file)
{
    const QString out = file + QStringLiteral(".qdf");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), file, out});
    if (!qpdf.waitForFinished(30000))
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of text drawn on a PDF page; the uncompressed file.
QByteArray PdfOfTextRuns(const QString& file, int runs, int orientation)
{
    {
        QPdfWriter writer(file);
        writer.setResolution(600);
        QPainter painter(&writer);
        TPainterCanvas canvas(&painter, 600, 600);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(8);
        canvas.Font()->SetOrientation(orientation);
        canvas.Brush()->SetStyle(bsClear); // transparent text
        for (int i = 0; i < runs; ++i)
            canvas.TextOut(200, 200 + i * 60, QStringLiteral("Line %1").arg(i));
    }
    return UncompressedPdf(file);
}

int CountTransforms(const QByteArray& pdf)
{
    static const QRegularExpression cm(QStringLiteral(" cm\\s"));
    return int(QString::fromLatin1(pdf).count(cm));
}

} // namespace

TEST(PainterCanvasState, LevelTextRunsDoNotChangeTheTransform)
{
    QTemporaryDir dir;
    const QByteArray level = PdfOfTextRuns(dir.filePath(QStringLiteral("level.pdf")), 100, 0);
    ASSERT_FALSE(level.isEmpty());
    // The page's own set-up only, not one per run.
    EXPECT_LT(CountTransforms(level), 10);

    // Turned text does need its transform, run by run.
    const QByteArray turned = PdfOfTextRuns(dir.filePath(QStringLiteral("turned.pdf")), 100, 900);
    EXPECT_GE(CountTransforms(turned), 100);
}

TEST(PainterCanvasState, TextDrawnWithoutItsOwnTransformLandsInPlace)
{
    // The background box, the glyphs and the underline are placed by the
    // text's position alone.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(20);
        canvas.Font()->SetStyle(TFontStyles(1u << fsUnderline));
        canvas.Brush()->SetColor(0x00FF00); // the text's background
        canvas.TextOut(200, 100, QStringLiteral("Wy"));
    }
    const auto isWhite = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); };
    // Nothing near the canvas origin, the green box just right of and below
    // the position, and ink inside it.
    for (int y = 0; y < 90; y += 5)
        for (int x = 0; x < 190; x += 5)
            ASSERT_TRUE(isWhite(x, y)) << x << "," << y;
    EXPECT_EQ(image.pixel(201, 101), qRgb(0, 255, 0));
    int ink = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 260; ++x)
            if (qGray(image.pixel(x, y)) < 64)
                ++ink;
    EXPECT_GT(ink, 30);
}
