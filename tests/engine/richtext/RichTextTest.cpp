// Reading RTF as the Windows rich edit control writes it, writing it back,
// and the layout that the rich-text objects print through.

#include "engine/richtext/RichTextFormat.h"
#include "engine/richtext/RichTextLayout.h"
#include "engine/richtext/RtfReader.h"
#include "engine/richtext/RtfWriter.h"
#include "platform/emf/Dib.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/values/CodePage.h"
#include "tests/engine/richtext/RichTextSamples.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// Wraps a body in a complete RTF document: a header for code page 1250, a font table and a closing
// brace, with CR LF after the font table and at the end. The body goes without outer braces.
// `fonts` replaces the table's entries wholesale, so a body that uses \f1 must pass both fonts.
// For example, Rtf("a") yields the header, the one Arial font with charset 238, a line break, "a",
// "}" and CR LF.
QString Rtf(const QString& body, const QString& fonts = QStringLiteral("{\\f0\\fnil\\fcharset238 Arial;}"))
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl") + fonts + QStringLiteral("}\r\n") + body
           + QStringLiteral("}\r\n");
}

// Lists each block's text in document order, empty blocks included. Table cells are blocks too, so
// a table's cells appear as separate entries, as do the empty paragraphs around it.
QStringList Paragraphs(const QTextDocument& doc)
{
    QStringList list;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        list << b.text();
    return list;
}

// The character format at a character of the document.
QTextCharFormat FormatAt(const QTextDocument& doc, const QString& text)
{
    // Searches blocks, then fragments, in document order and returns the first fragment whose text
    // contains `text` as a substring. The order matters for short keys. In FullSample, "2" finds
    // the superscript fragment because it comes before the subscript one and no earlier fragment
    // holds a "2".
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    // A non-fatal failure, so the test goes on. The default format returned makes the caller's own
    // expectations fail visibly instead of crashing.
    ADD_FAILURE() << "no fragment with " << text.toStdString();
    return {};
}

// A solid-colour w by h image saved as PNG and hex-encoded (lower case, no breaks). Picture groups
// in RTF carry their data as hex digits, so the result can be pasted straight after the picture's
// control words.
QString PngHex(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(data.toHex());
}

// What a reader of RTF sees: the text and every format the reader keeps,
// fragment by fragment and paragraph by paragraph.
QString Describe(const QTextDocument& doc)
{
    // One line per block, so that two documents compare as strings and a lost property shows up as
    // a readable diff.
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // Paragraph fields in a fixed order. Line height is printed with its type, because the
        // same number means a percentage for proportional height and pixels for fixed height.
        out += QStringLiteral("[P align=%1 l=%2 r=%3 fi=%4 sb=%5 sa=%6 lh=%7/%8 tabs=")
                   .arg(int(f.alignment()))
                   .arg(f.leftMargin())
                   .arg(f.rightMargin())
                   .arg(f.textIndent())
                   .arg(f.topMargin())
                   .arg(f.bottomMargin())
                   .arg(f.lineHeight())
                   .arg(f.lineHeightType());
        // Tab stops are printed in the order the format holds them, each as position:type, so a
        // reordered or retyped stop changes the text.
        for (const QTextOption::Tab& t : f.tabPositions())
            out += QStringLiteral("%1:%2,").arg(t.position).arg(int(t.type));
        out += u']';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            // Colours are printed only when the brush property is set. An unset foreground and an
            // explicit black one then describe differently, and a reader that drops \cf0 or adds a
            // colour is caught.
            out += QStringLiteral("{%1 %2pt w%3 i%4 u%5 s%6 fg%7 bg%8 v%9 img%10 '%11'}")
                       .arg(c.fontFamilies().toStringList().join(u','))
                       .arg(c.fontPointSize())
                       .arg(c.fontWeight())
                       .arg(c.fontItalic())
                       .arg(c.fontUnderline())
                       .arg(c.fontStrikeOut())
                       .arg(c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color().name() : QString())
                       .arg(c.hasProperty(QTextFormat::BackgroundBrush) ? c.background().color().name() : QString())
                       .arg(int(c.verticalAlignment()))
                       .arg(c.isImageFormat() ? QStringLiteral("%1x%2").arg(c.toImageFormat().width()).arg(
                                                    c.toImageFormat().height())
                                              : QString())
                       .arg(it.fragment().text());
        }
        // Each fragment is printed with its own text, so the text and the formats that were split
        // into fragments are compared together.
        out += u'\n';
    }
    return out;
}

// A document with every kind of formatting the reader keeps.
QString FullSample()
{
    // Builds six paragraphs, which the format test relies on: a centred title at \fs32 (16
    // points); an indented list item with two tab stops and every character format; a justified
    // paragraph in font f1 at 150 % spacing; a right-aligned picture paragraph at a fixed 300
    // twips; an empty paragraph at \fs28; and "last". \sl360\slmult1 becomes 150 because 360 twips
    // over a single line's 240 is 1.5. A negative \sl is read as an exact height.
    return Rtf(QStringLiteral(
                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\r\n"
                   "\\viewkind4\\uc1\\pard\\qc\\f0\\fs32 Title\\par\r\n"
                   "\\pard\\li720\\ri360\\fi-360\\sb120\\sa240\\tx1440\\tqr\\tx5000 {\\pntext\\f0 1.\\tab}"
                   "Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\strike gone\\strike0  "
                   "\\cf1 red\\cf0  \\highlight3 marked\\highlight0  x\\super 2\\nosupersub  H\\sub 2\\nosupersub O\\par\r\n"
                   "\\pard\\qj\\sl360\\slmult1\\f1\\fs20 \\'e8rka \\u8364? euro\\tab end\\line next\\par\r\n"
                   "\\pard\\qr\\sl-300\\slmult0 {\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 ")
               + PngHex(4, 3, Qt::green)
               + QStringLiteral("}\\par\r\n\\pard\\fs28\\par\r\n\\pard last"),
           QStringLiteral("{\\f0\\fnil\\fcharset238 Arial;}{\\f1\\froman\\fcharset238 Times New Roman;}"));
}

} // namespace

TEST(RtfReaderTest, CharactersAndDestinations)
{
    struct Case
    {
        const char* name;
        QString rtf;
        QStringList paragraphs;
    };
    // Carriage returns and line feeds in the source are not text ("one\r\ntwo" is "onetwo").
    // Groups still open at the end close silently. Anything after the document's closing brace is
    // ignored.
    const Case cases[] = {
        {"code page bytes", Rtf(QStringLiteral("\\f0 \\'e8a\\'9ak\\'fd\\par")), {QStringLiteral("čašký")}},
        {"charset of the font",
         Rtf(QStringLiteral("\\f1 \\'c4\\'e0\\f0  \\'e8"),
             QStringLiteral("{\\f0\\fcharset238 Arial;}{\\f1\\fcharset204 Arial Cyr;}")),
         {QStringLiteral("Да č")}},
        {"western charset", Rtf(QStringLiteral("\\f0 \\'e8\\'e9"), QStringLiteral("{\\f0\\fcharset0 Arial;}")),
         {QStringLiteral("èé")}},
        {"unicode with fallback", Rtf(QStringLiteral("a\\u269?b\\uc2\\u8364\\'80\\'81c")), {QStringLiteral("ačb€c")}},
        {"negative unicode", Rtf(QStringLiteral("\\u-3913?")), {QString(QChar(char16_t(65536 - 3913)))}},
        {"escapes", Rtf(QStringLiteral("\\{a\\}\\\\b\\~c\\tab d\\line e")),
         {QStringLiteral("{a}\\b\u00A0c\td\u2028e")}},
        {"unknown destinations skipped",
         Rtf(QStringLiteral("{\\*\\generator Msftedit;}{\\*\\unknownthing skip me}{\\info{\\title T}}A{\\header H}B"
                            "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}")),
         {QStringLiteral("ABlink")}},
        {"list numbers kept as shown",
         Rtf(QStringLiteral("{\\*\\pn\\pnlvlbody\\pndec{\\pntxta.}}{\\pntext\\f0 1.\\tab}One\\par{\\pntext\\f0 "
                            "2.\\tab}Two\\par")),
         {QStringLiteral("1.\tOne"), QStringLiteral("2.\tTwo")}},
        {"hidden text", Rtf(QStringLiteral("a{\\v hidden}b")), {QStringLiteral("ab")}},
        {"line breaks are not text", Rtf(QStringLiteral("one\r\ntwo\\par\r\nthree")),
         {QStringLiteral("onetwo"), QStringLiteral("three")}},
        {"last paragraph mark ends the document", Rtf(QStringLiteral("a\\par b\\par")),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"empty paragraphs kept", Rtf(QStringLiteral("a\\par\\par b")),
         {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"unterminated groups close at the end", QStringLiteral("{\\rtf1{\\b bold"), {QStringLiteral("bold")}},
        // A table's cells are paragraphs of their own (after the paragraph
        // that a table cannot begin a document without).
        {"table cells", Rtf(QStringLiteral("\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row")),
         {QString(), QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {"text after the document", QStringLiteral("{\\rtf1 in}out"), {QStringLiteral("in")}},
        {"binary data skipped", QStringLiteral("{\\rtf1 a{\\*\\blob\\bin3 }{}}b}"), {QStringLiteral("ab")}},
    };
    // Every case must be taken as RTF. On a mismatch the paragraphs read are printed joined with
    // '|', so empty paragraphs stay visible.
    for (const Case& c : cases) {
        QTextDocument doc;
        EXPECT_TRUE(ReadRichText(c.rtf, doc)) << c.name;
        EXPECT_EQ(Paragraphs(doc), c.paragraphs) << c.name << ": " << Paragraphs(doc).join('|').toStdString();
    }
}

// A text is read as RTF only when it begins (after blanks) with a complete RTF header. Otherwise
// ReadRichText returns false and the text goes in as plain text, its CR LF line ends splitting
// paragraphs. A final CR LF adds no paragraph, so the plain case has two paragraphs, and an empty
// text still leaves one empty block.
TEST(RtfReaderTest, PlainTextAndBrokenRtf)
{
    struct Case
    {
        const char* name;
        QString text;
        QStringList paragraphs;
        bool rtf;
    };
    // Five groups more than kRtfMaxGroupDepth allows, never closed. The reader must give up on
    // such a text and keep it whole as plain text rather than nest without bound.
    QString deep = QStringLiteral("{\\rtf1 ");
    for (int i = 0; i < kRtfMaxGroupDepth + 5; ++i)
        deep += u'{';
    deep += QStringLiteral("x");
    const Case cases[] = {
        {"plain text", QStringLiteral("Hello {\\b world}\r\nline two\r\n"),
         {QStringLiteral("Hello {\\b world}"), QStringLiteral("line two")}, false},
        {"almost RTF", QStringLiteral("{\\rt x}"), {QStringLiteral("{\\rt x}")}, false},
        {"empty", QString(), {QString()}, false},
        {"blanks before RTF", QStringLiteral("\r\n  {\\rtf1 ok}"), {QStringLiteral("ok")}, true},
        {"nesting beyond the limit", deep, {deep}, false},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        // The return value is checked as well as the content: true only for text that was read as
        // RTF.
        EXPECT_EQ(ReadRichText(c.text, doc), c.rtf) << c.name;
        EXPECT_EQ(Paragraphs(doc), c.paragraphs) << c.name;
    }
    // IsRtfText looks only at the header, so the deep text counts as RTF even though reading it
    // falls back to plain text. "{\rt x}" lacks the full keyword.
    EXPECT_TRUE(IsRtfText(deep));   // RTF, but too deep to read
    EXPECT_FALSE(IsRtfText("{\\rt x}"));
}

// Read at 1440 dpi, so horizontal lengths come out in twips directly: \li720 is 720 and \fi-360 is
// -360. Vertical spacing, line heights, tab positions and picture sizes are kept in screen pixels
// instead and must be divided by ScreenTwipsPerPixel to compare.
TEST(RtfReaderTest, CharacterAndParagraphFormats)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(FullSample(), doc, 1440));   // at 1440 dpi a pixel is a twip
    ASSERT_EQ(doc.blockCount(), 6);

    const QTextCharFormat title = FormatAt(doc, "Title");
    EXPECT_EQ(title.fontFamilies().toStringList(), QStringList{"Arial"});
    // \fs counts half points, so \fs32 gives 16 points. \fs20 and \fs28 below give 10 and 14.
    EXPECT_EQ(title.fontPointSize(), 16);
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);

    EXPECT_EQ(FormatAt(doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(doc, "Plain").fontWeight(), QFont::Normal);
    EXPECT_TRUE(FormatAt(doc, "italic").fontItalic());
    EXPECT_TRUE(FormatAt(doc, "under").fontUnderline());
    EXPECT_TRUE(FormatAt(doc, "gone").fontStrikeOut());
    EXPECT_EQ(FormatAt(doc, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(FormatAt(doc, "Plain").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(FormatAt(doc, "marked").background().color(), QColor(255, 255, 0));
    EXPECT_EQ(FormatAt(doc, "2").verticalAlignment(), QTextCharFormat::AlignSuperScript);

    // The second block is the list item. Its \pntext number "1." and tab are kept as ordinary text
    // ahead of "Plain".
    const QTextBlockFormat list = doc.begin().next().blockFormat();
    EXPECT_EQ(list.leftMargin(), 720);
    EXPECT_EQ(list.rightMargin(), 360);
    EXPECT_EQ(list.textIndent(), -360);
    // Vertical spacing in screen pixels, as Qt scales it to the device.
    EXPECT_DOUBLE_EQ(list.topMargin(), 120 / richtext::ScreenTwipsPerPixel());
    EXPECT_DOUBLE_EQ(list.bottomMargin(), 240 / richtext::ScreenTwipsPerPixel());
    ASSERT_EQ(list.tabPositions().size(), 2);
    // Tab stops in screen pixels (Qt scales them to the device), from where
    // the first line starts (720 - 360 twips).
    EXPECT_DOUBLE_EQ(list.tabPositions()[0].position, (1440 - 360) / richtext::ScreenTwipsPerPixel());
    EXPECT_EQ(list.tabPositions()[1].type, QTextOption::RightTab);
    EXPECT_DOUBLE_EQ(list.tabPositions()[1].position, (5000 - 360) / richtext::ScreenTwipsPerPixel());

    const QTextBlock third = doc.begin().next().next();
    EXPECT_EQ(third.text(), QStringLiteral("črka € euro\tend\u2028next"));
    EXPECT_EQ(third.blockFormat().alignment(), Qt::AlignJustify);
    EXPECT_EQ(third.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // The proportional height is a percentage: \sl360 with \slmult1 is 360/240 of a single line,
    // so 150.
    EXPECT_EQ(third.blockFormat().lineHeight(), 150);
    EXPECT_EQ(FormatAt(doc, "euro").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(FormatAt(doc, "euro").fontPointSize(), 10);

    // The picture: PNG data kept, 600 x 450 twips (in screen pixels).
    const QTextBlock picture = third.next();
    // A negative \sl means an exact height, so -300 becomes a fixed 300 twips, converted to screen
    // pixels like the other vertical lengths.
    EXPECT_EQ(picture.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(picture.blockFormat().lineHeight(), 300 / richtext::ScreenTwipsPerPixel());
    const QTextCharFormat pf = picture.begin().fragment().charFormat();
    ASSERT_TRUE(pf.isImageFormat());
    // The shown size comes from \picwgoal/\pichgoal (600 x 450 twips), not from the 4 x 3 pixels
    // of the data.
    EXPECT_EQ(pf.toImageFormat().width(), 600 / richtext::ScreenTwipsPerPixel());
    EXPECT_EQ(pf.toImageFormat().height(), 450 / richtext::ScreenTwipsPerPixel());
    EXPECT_EQ(pf.property(richtext::kPictureFormat).toString(), "png");
    // The picture itself is stored as a document resource, under the name that the image format
    // carries. The resource keeps the decoded 4 x 3 pixels.
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(pf.toImageFormat().name())).value<QImage>();
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));

    // The empty paragraph is as high as its mark's font.
    EXPECT_EQ(picture.next().text(), QString());
    // The empty paragraph has no text to carry \fs28, so its size is taken from the block's
    // character format, that is, from its paragraph mark.
    EXPECT_EQ(picture.next().charFormat().fontPointSize(), 14);
    EXPECT_EQ(doc.lastBlock().text(), "last");
}

// Each body has text around a bad picture. The reader must still succeed and simply leave the
// picture out, so "a" and "b" join into one paragraph with no object character between them. The
// last case is a valid PNG cut to its first ten bytes, behind a \*\picprop group that must be
// skipped.
TEST(RtfReaderTest, BrokenPicturesAreLeftOut)
{
    const QString cases[] = {
        QStringLiteral("a{\\pict\\pngblip 0102zz03}b"),                  // not a PNG
        QStringLiteral("a{\\pict\\emfblip 0100000000}b"),                // too short for a metafile
        QStringLiteral("a{\\pict\\jpegblip }b"),                          // no data
        QStringLiteral("a{\\pict\\pngblip{\\*\\picprop{\\sp{\\sn x}}}") + PngHex(1, 1, Qt::red).left(20) + "}b",
    };
    for (const QString& body : cases) {
        QTextDocument doc;
        EXPECT_TRUE(ReadRichText(Rtf(body), doc));
        EXPECT_EQ(Paragraphs(doc), QStringList{"ab"}) << body.toStdString();
    }
}

// At three resolutions the writer's output must read back to a document that Describe cannot tell
// from the first. Lengths converted to twips and back must also survive the rounding at each dpi.
TEST(RtfWriterTest, ReadWriteReadGivesTheSameDocument)
{
    for (int dpi : {96, 254, 600}) {
        QTextDocument first;
        ASSERT_TRUE(ReadRichText(FullSample(), first, dpi));
        const QString written = WriteRichText(first, dpi);
        // The writer emits its own header with the same code page as the sample, so the output is
        // also valid input for ReadRichText.
        EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1250")) << written.left(40).toStdString();
        QTextDocument second;
        ASSERT_TRUE(ReadRichText(written, second, dpi));
        EXPECT_EQ(Describe(second).toStdString(), Describe(first).toStdString()) << "dpi " << dpi;
        // Written again, the text is the same.
        EXPECT_EQ(WriteRichText(second, dpi), written);
    }
}

TEST(RtfWriterTest, CharactersOutsideTheCodePage)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("{č} \\ € Ω 😀\ttab"));
    const QString rtf = WriteRichText(doc);
    EXPECT_TRUE(rtf.contains("\\{\\'e8\\}")) << rtf.toStdString();   // č in code page 1250
    EXPECT_TRUE(rtf.contains("\\\\"));
    EXPECT_TRUE(rtf.contains("\\u937?"));                            // Ω is not in 1250
    EXPECT_TRUE(rtf.contains("\\tab "));
    QTextDocument back;
    ASSERT_TRUE(ReadRichText(rtf, back));
    // Plain-text equality after reading back covers the emoji's surrogate pair and the tab too.
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

// An external RTF reader must find the same words in the writer's output as the document holds. It
// fails outright when the unrtf executable is not on the path.
TEST(RtfWriterTest, AnotherRtfReaderFindsTheSameWords)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (scripts/setup.sh installs it)";
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(FullSample(), doc));
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.rtf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // toLatin1 relies on the writer producing only ASCII, with characters beyond it escaped as in
    // the test above.
    out.write(WriteRichText(doc).toLatin1());
    out.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());   // unrtf saves pictures beside it
    p.start(unrtf, {QStringLiteral("--text"), file});
    // Waits at most 20 seconds for the external reader.
    ASSERT_TRUE(p.waitForFinished(20000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // unrtf prints a header of comment lines first.
    text = text.section(QStringLiteral("-----------------\n"), -1);
    // ... and notes of the pictures it saved.
    text.remove(QRegularExpression(QStringLiteral("^###.*$|pict\\d+\\.\\w+"), QRegularExpression::MultilineOption));
    // Only runs of two or more ASCII letters are compared. Digits, single letters and accented
    // letters are left out on both sides, so the two readers need not agree on them: "črka" counts
    // as "rka" in both.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList expected, found;
    for (auto it = word.globalMatch(doc.toPlainText()); it.hasNext();)
        expected << it.next().captured();
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    EXPECT_EQ(found, expected) << text.toStdString();
}

// Twenty paragraphs of identical height, so one paragraph is one line and total / 20 is a line's
// height.
TEST(RichTextLayoutTest, FitsWholeLinesAndContinuesWithTheRest)
{
    TRichTextLayout layout(254);
    QString body;
    for (int i = 1; i <= 20; ++i)
        body += QStringLiteral("\\pard\\fs24 Line %1 \\b bold\\b0\\par\r\n").arg(i);
    layout.Load(Rtf(body));
    layout.SetWidth(2000);
    const double total = layout.Height();
    const double lineHeight = total / 20;
    // 12 points at 254 dpi are 12 / 72 x 254, about 42.3 pixels, before any leading.
    EXPECT_GT(lineHeight, 40);   // 12 points at 254 dpi, with its leading

    // Fit returns in End the position where the next page must begin, or -1 when everything fits.
    // Height is the height used.
    const TRichTextLayout::TFit all = layout.Fit(total + 1, false);
    EXPECT_EQ(all.End, -1);
    EXPECT_DOUBLE_EQ(all.Height, total);

    // Five and a half lines' room holds five whole lines. The page ends at the start of the sixth
    // block (number 5), and Height is five lines, not 5.5.
    const TRichTextLayout::TFit some = layout.Fit(lineHeight * 5.5, false);
    EXPECT_NEAR(some.Height, lineHeight * 5, 1);
    const QTextBlock sixth = layout.Document().findBlockByNumber(5);
    EXPECT_EQ(some.End, sixth.position());

    // Not even one line: nothing fits, unless one line is asked for.
    EXPECT_EQ(layout.Fit(lineHeight / 2, false).End, 0);
    const TRichTextLayout::TFit forced = layout.Fit(lineHeight / 2, true);
    EXPECT_EQ(forced.End, layout.Document().findBlockByNumber(1).position());

    // TakeRest returns the text from End on as RTF, with its formats, so it can be loaded into a
    // new layout for the next page.
    const QString rest = layout.TakeRest(some.End);
    QTextDocument restDoc;
    ASSERT_TRUE(ReadRichText(rest, restDoc, 254));
    EXPECT_EQ(restDoc.blockCount(), 15);
    EXPECT_EQ(restDoc.begin().text(), "Line 6 bold");
    EXPECT_EQ(FormatAt(restDoc, "bold").fontWeight(), QFont::Bold);
    // The layout keeps the rest loaded: loading it again changes nothing.
    layout.Load(rest);
    // Loading the rest resets the layout to its top: one line fits in 1.5 lines' room again.
    EXPECT_NEAR(layout.Fit(lineHeight * 1.5, false).Height, lineHeight, 1) << "the rest starts at the top";
    EXPECT_EQ(layout.Document().blockCount(), 15);
}

// A single justified paragraph far taller than a third of its height must be split inside itself.
// Fit returns a position within the block, and the rest keeps the paragraph format.
TEST(RichTextLayoutTest, ALongParagraphBreaksInsideIt)
{
    TRichTextLayout layout(254);
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    layout.Load(Rtf(QStringLiteral("\\qj ") + words));
    layout.SetWidth(1500);
    const TRichTextLayout::TFit fit = layout.Fit(layout.Height() / 3, false);
    ASSERT_GT(fit.End, 0);
    const QString rest = layout.TakeRest(fit.End);
    QTextDocument restDoc;
    ReadRichText(rest, restDoc, 254);
    // The rest starts at a word and keeps the paragraph's alignment.
    EXPECT_TRUE(restDoc.toPlainText().startsWith("word")) << restDoc.toPlainText().left(20).toStdString();
    // The rest is a suffix of the original words, so nothing was repeated or lost across the
    // break.
    EXPECT_TRUE(words.endsWith(restDoc.toPlainText())) << restDoc.toPlainText().right(20).toStdString();
    EXPECT_EQ(restDoc.begin().blockFormat().alignment(), Qt::AlignJustify);
}

// The rectangle starts at x 100 and the text is 800 wide, so a justified first line must end near
// x 900. "end" goes after the long word and is not spread.
TEST(RichTextLayoutTest, JustifiedLinesReachTheRightEdgeOnTheCanvas)
{
    // The long word cannot share the first line: "one two three" is spread
    // over the whole width.
    TRichTextLayout layout(254);
    layout.Load(Rtf(QStringLiteral("\\qj\\fs24 one two three Averyveryverylongwordthatneedsalineofitsown end")));
    layout.SetWidth(800);
    QImage image(1000, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 254, 254);
        layout.Draw(canvas, TRect(100, 50, 900, 400), layout.Height());
    }
    // The rightmost ink of the first line's rows.
    const QTextLine first = layout.Document().begin().layout()->lineAt(0);
    // Finds the rightmost dark pixel over the first line's rows. Each row is scanned leftwards
    // from the image edge and stops at the best x found so far, so `right` only grows.
    int right = -1;
    for (int y = 50; y < 50 + int(first.height()); ++y)
        for (int x = image.width() - 1; x > right; --x)
            if (qGray(image.pixel(x, y)) < 128) {
                right = x;
                break;
            }
    // Ink must reach within 10 pixels of the right edge (x 900) and never pass it.
    EXPECT_GE(right, 890);
    EXPECT_LT(right, 901);
}

// Every length is cut to kRtfMaxTwips. \li99999999 is clamped. \sl is a number far beyond the
// 32-bit range, made an exact height at most the limit. A negative \tx goes to 0. A picture goal
// width and a 10000 % scale are cut too. The file is read at 1440 dpi, so the margin compares in
// twips and the line height in screen pixels.
TEST(RtfReaderTest, HostileLengthsAreCutAt22Inches)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(Rtf(QStringLiteral("\\li99999999\\sl-214748364760\\tx-5 a{\\pict\\pngblip\\picwgoal99999999"
                                                "\\picscalex10000 ")
                                 + PngHex(2, 2, Qt::red) + QStringLiteral("}")),
                             doc, 1440));
    const QTextBlockFormat f = doc.begin().blockFormat();
    EXPECT_EQ(f.leftMargin(), kRtfMaxTwips);
    EXPECT_DOUBLE_EQ(f.lineHeight(), kRtfMaxTwips / richtext::ScreenTwipsPerPixel());
    EXPECT_EQ(f.tabPositions().value(0).position, 0);
    const QTextCharFormat picture = FormatAt(doc, QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(picture.toImageFormat().width(), kRtfMaxTwips / richtext::ScreenTwipsPerPixel());
    // And it lays out at once.
    TRichTextLayout layout(254);
    // The same margin and line spacing in a layout must not produce a page-sized layout per line.
    // Two clamped lines stay well under the bound.
    layout.Load(Rtf(QStringLiteral("\\li99999999\\sl-214748364760 a\\par b")));
    layout.SetWidth(500);
    EXPECT_LT(layout.Height(), 100000);
}

// A JPEG picture must keep its exact bytes through read and write. With no \picwgoal, the shown
// width falls back to the data's 8 pixels.
TEST(RtfReaderTest, JpegPicturesKeepTheirBytes)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(Rtf(QStringLiteral("a{\\pict\\jpegblip\\picw8\\pich6 ") + QString::fromLatin1(jpeg.toHex())
                                 + QStringLiteral("}b")),
                             doc));
    const QTextCharFormat f = FormatAt(doc, QString(QChar::ObjectReplacementCharacter));
    ASSERT_TRUE(f.isImageFormat());
    EXPECT_EQ(f.property(richtext::kPictureFormat).toString(), "jpeg");
    EXPECT_EQ(f.toImageFormat().width(), 8);   // no goal size: the picture's own pixels
    const QString written = WriteRichText(doc);
    EXPECT_TRUE(written.contains("\\jpegblip"));
    // The same bytes, not a new encoding.
    QString hex = written.section(QStringLiteral("\\pichgoal%1\r\n").arg(std::lround(6 * richtext::ScreenTwipsPerPixel())), 1)
                      .section(u'}', 0, 0);
    hex.remove(QStringLiteral("\r\n"));
    EXPECT_EQ(hex, QString::fromLatin1(jpeg.toHex()));
}

TEST(RichTextLayoutTest, IndentsTabStopsAndPicturesLandWhereTheirTwipsSay)
{
    // At 254 dpi: 720 twips are 127 pixels, 1440 twips 254.
    TRichTextLayout layout(254);
    layout.Load(Rtf(QStringLiteral("\\li720\\fi-360\\tx1440 1.\\tab Item\\par\\pard\\tab x\\par\\pard "
                                   "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 ")
                    + PngHex(4, 2, Qt::red) + QStringLiteral("}")));
    layout.SetWidth(2000);
    const QTextBlock first = layout.Document().begin();
    const QTextLine line = first.layout()->lineAt(0);
    // cursorToX(0) gives the x of the first character, where the first-line indent puts it.
    EXPECT_NEAR(line.cursorToX(0), 127 - 63.5, 1);                         // li + fi
    EXPECT_NEAR(line.cursorToX(first.text().indexOf("Item")), 254, 1);     // the tab stop
    const QTextLine second = first.next().layout()->lineAt(0);
    // After \pard no stop is set, so the tab goes to the default half-inch stop: 720 twips, 127
    // pixels.
    EXPECT_NEAR(second.cursorToX(1), 127, 1);                              // the default tab every half inch
    const QTextLine picture = first.next().next().layout()->lineAt(0);
    // The picture's goal size, 1440 x 720 twips, lays out as 254 x 127 pixels. The height allows 2
    // pixels for the line around it.
    EXPECT_NEAR(picture.naturalTextWidth(), 254, 1);
    EXPECT_NEAR(picture.height(), 127, 2);
}

TEST(RtfReaderTest, UnderlineKinds)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(Rtf(QStringLiteral("\\ul single\\ulnone  \\uld dotted\\ulnone  \\uldash dashed\\ulnone  "
                                                 "\\ulwave wavy\\ulnone  \\ulw two words\\ulnone  plain")),
                             doc));
    const struct
    {
        const char* Text;
        QTextCharFormat::UnderlineStyle Style;
    } cases[] = {
        {"single", QTextCharFormat::SingleUnderline}, {"dotted", QTextCharFormat::DotLine},
        {"dashed", QTextCharFormat::DashUnderline},   {"wavy", QTextCharFormat::WaveUnderline},
        {"two", QTextCharFormat::SingleUnderline},    {"words", QTextCharFormat::SingleUnderline},
        {"plain", QTextCharFormat::NoUnderline},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAt(doc, c.Text).underlineStyle(), c.Style) << c.Text;
    // Words only: the blank between the words is not underlined.
    const QTextBlock b = doc.begin();
    // indexOf("two words") + 3 is the blank between "two" and "words". The loop finds the fragment
    // that covers that position.
    const int blank = b.text().indexOf("two words") + 3;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() <= blank && blank < f.position() + f.length()) {
            EXPECT_EQ(f.charFormat().underlineStyle(), QTextCharFormat::NoUnderline) << f.text().toStdString();
        }
    }

    // Written and read again, each kind is kept.
    QTextDocument back;
    // Each style must also be written under its own control word, so that reading back restores
    // it.
    ASSERT_TRUE(ReadRichText(WriteRichText(doc), back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    for (const auto& c : cases)
        EXPECT_EQ(FormatAt(back, c.Text).underlineStyle(), c.Style) << c.Text;
}

// \tqdec before \tx2880 makes that stop a decimal tab. Because the second \par does not reset with
// \pard, both paragraphs carry the same stop.
TEST(RichTextLayoutTest, DecimalTabsLineUpTheDecimalPoints)
{
    TRichTextLayout layout(254);
    layout.Load(Rtf(QStringLiteral("\\tqdec\\tx2880 \\tab 1.5\\par \\tab 1234.25\\par")));
    layout.SetWidth(3000);
    const QTextBlockFormat f = layout.Document().begin().blockFormat();
    ASSERT_EQ(f.tabPositions().size(), 1);
    EXPECT_EQ(f.tabPositions()[0].type, QTextOption::DelimiterTab);
    EXPECT_EQ(f.tabPositions()[0].delimiter, QChar(u'.'));
    // The points sit at the stop (2 inches: 508 pixels).
    const QTextBlock first = layout.Document().begin();
    const QTextBlock second = first.next();
    // The decimal points must land on the stop at 2880 twips, 2 inches or 508 pixels, for both the
    // short and the long number.
    const double x1 = first.layout()->lineAt(0).cursorToX(first.text().indexOf('.'));
    const double x2 = second.layout()->lineAt(0).cursorToX(second.text().indexOf('.'));
    EXPECT_NEAR(x1, 508, 2);
    EXPECT_NEAR(x2, 508, 2);

    // The stop's kind survives writing.
    QTextDocument back;
    // Written at 254 dpi and read at 254, the stop must come back as a delimiter tab on '.'.
    ASSERT_TRUE(ReadRichText(WriteRichText(layout.Document(), 254), back, 254));
    ASSERT_EQ(back.begin().blockFormat().tabPositions().size(), 1);
    EXPECT_EQ(back.begin().blockFormat().tabPositions()[0].type, QTextOption::DelimiterTab);
    EXPECT_EQ(back.begin().blockFormat().tabPositions()[0].delimiter, QChar(u'.'));
}

namespace {

// Looks only at the root frame's direct children and returns the first that is a table, or null
// when there is none.
QTextTable* FirstTable(QTextDocument& doc)
{
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

// Two rows of two cells, 1 and 2 inches wide; the first cell framed all
// round, the second underlined only.
QString TableSample(const QString& secondCell = QStringLiteral("B1"))
{
    // The row definition is reused for both rows. \trleft-108 with \trgaph108 puts the first
    // cell's text at the margin. Widths come from edge differences: 1332 - (-108) = 1440 and 4212
    // - 1332 = 2880 twips. The first cell has four borders of 10 twips, the second only a bottom
    // border of 30.
    const QString row = QStringLiteral(
        "\\trowd\\trgaph108\\trleft-108"
        "\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 "
        "\\cellx1332\\clbrdrb\\brdrs\\brdrw30 \\cellx4212 ");
    // The second row's first cell holds two paragraphs, bold "A2" and "second", split by \par
    // inside \intbl.
    return Rtf(QStringLiteral("Before\\par\r\n") + row + QStringLiteral("\\pard\\intbl A1\\cell ") + secondCell
               + QStringLiteral("\\cell\\row\r\n") + row
               + QStringLiteral("\\pard\\intbl\\b A2\\b0\\par second\\cell B2\\cell\\row\r\n\\pard After\\par"));
}

} // namespace

// Read at 1440 dpi. The RTF rows must become one Qt table of two rows by two columns, not
// paragraphs joined by tabs.
TEST(RtfReaderTest, TablesAreReadAsTables)
{
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(TableSample(), doc, 1440));
    QTextTable* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    const auto cellText = [&](int r, int c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), "A1");
    EXPECT_EQ(cellText(0, 1), "B1");
    EXPECT_EQ(cellText(1, 0), QStringLiteral("A2\u2029second"));   // two paragraphs in one cell
    EXPECT_EQ(cellText(1, 1), "B2");
    EXPECT_EQ(FormatAt(doc, "A2").fontWeight(), QFont::Bold);
    EXPECT_EQ(doc.begin().text(), "Before");
    EXPECT_TRUE(doc.toPlainText().contains("After"));
    EXPECT_FALSE(doc.toPlainText().contains(u'\t'));

    // Column widths from the cells' right edges: 1 and 2 inches (in screen
    // pixels, which Qt scales to the device).
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    const double screen = richtext::ScreenTwipsPerPixel();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_NEAR(widths[0].rawValue(), 1440 / screen, 0.5);
    EXPECT_NEAR(widths[1].rawValue(), 2880 / screen, 0.5);

    // Borders per side.
    const QTextTableCellFormat framed = table->cellAt(0, 0).format().toTableCellFormat();
    const QTextTableCellFormat underlined = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(framed.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(framed.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_GT(framed.topBorder(), 0);
    EXPECT_EQ(underlined.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
    EXPECT_EQ(underlined.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    // The bottom border width is the 30-twip \brdrw converted to screen pixels.
    EXPECT_NEAR(underlined.bottomBorder(), 30 / screen, 0.1);

    // Written and read again, the table is the same.
    QTextDocument back;
    // Written at 1440 dpi and read at 1440, the table must keep its width constraints exactly, its
    // padding, and every cell's format property by property.
    const QString written = WriteRichText(doc, 1440);
    ASSERT_TRUE(ReadRichText(written, back, 1440));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText()) << written.toStdString();
    QTextTable* again = FirstTable(back);
    ASSERT_NE(again, nullptr) << written.toStdString();
    EXPECT_EQ(again->rows(), 2);
    EXPECT_EQ(again->columns(), 2);
    EXPECT_EQ(again->format().columnWidthConstraints(), widths);
    EXPECT_DOUBLE_EQ(again->format().cellPadding(), table->format().cellPadding());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(again->cellAt(r, c).format(), table->cellAt(r, c).format()) << r << "," << c;
    EXPECT_EQ(FormatAt(back, "A2").fontWeight(), QFont::Bold);
}

// The second cell's text is long enough to wrap. Its block must start one inch (254 pixels at 254
// dpi) right of the first cell's block and never be wider than the 2-inch cell.
TEST(RichTextLayoutTest, TableCellsSitAtTheirEdgesAndWrap)
{
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("word ");
    TRichTextLayout layout(254);
    layout.Load(TableSample(longText));
    layout.SetWidth(2000);
    QTextTable* table = FirstTable(layout.Document());
    ASSERT_NE(table, nullptr);
    const QTextBlock a = table->cellAt(0, 0).firstCursorPosition().block();
    const QTextBlock b = table->cellAt(0, 1).firstCursorPosition().block();
    // At 254 dpi the second cell begins an inch (254 pixels) after the first.
    const double ax = layout.Document().documentLayout()->blockBoundingRect(a).x();
    const double bx = layout.Document().documentLayout()->blockBoundingRect(b).x();
    EXPECT_NEAR(bx - ax, 254, 3);
    // The long text wraps inside its 2-inch cell.
    EXPECT_GT(b.layout()->lineCount(), 3);
    for (int i = 0; i < b.layout()->lineCount(); ++i)
        EXPECT_LE(b.layout()->lineAt(i).naturalTextWidth(), 508);
}

TEST(RichTextLayoutTest, TableBordersDrawOnTheCanvas)
{
    TRichTextLayout layout(254);
    layout.Load(TableSample());
    layout.SetWidth(900);
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 254, 254);
        layout.Draw(canvas, TRect(0, 0, 1000, 500), layout.Height());
    }
    // When LM_RICHTEXT_SHOTS names a directory, the drawing is saved there to be looked at.
    if (qEnvironmentVariableIsSet("LM_RICHTEXT_SHOTS"))
        image.save(qEnvironmentVariable("LM_RICHTEXT_SHOTS") + "/table.png");
    QTextTable* table = FirstTable(layout.Document());
    ASSERT_NE(table, nullptr);
    const QRectF a = layout.Document().documentLayout()->blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block());
    // Dark rows and columns: a vertical line left of the first cell over
    // its height, and none right of the second cell (it is only underlined).
    const auto darkColumn = [&](int x0, int x1, int y0, int y1) {
        for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x) {
            int dark = 0;
            for (int y = y0; y < y1; ++y)
                dark += qGray(image.pixel(x, y)) < 128;
            if (dark >= (y1 - y0) * 3 / 4)
                return true;
        }
        return false;
    };
    // Two pixels are trimmed from top and bottom so that the horizontal borders do not count as
    // part of a vertical line.
    const int y0 = int(a.top()) + 2, y1 = int(a.bottom()) - 2;
    EXPECT_TRUE(darkColumn(int(a.left()) - 25, int(a.left()), y0, y1));
    // Three inches from the first cell's text lies about where the underlined second cell ends
    // (1440 + 2880 twips from the row's left). No vertical line may be there.
    EXPECT_FALSE(darkColumn(int(a.left()) + 254 * 3 - 25, int(a.left()) + 254 * 3 + 5, y0, y1));
}

// Each row has a two-paragraph right cell. A page break must fall between rows, never inside one.
TEST(RichTextLayoutTest, TableRowsFlowWholeOntoTheNextPage)
{
    QString body = QStringLiteral("Intro\\par\r\n");
    for (int r = 1; r <= 6; ++r)
        body += QStringLiteral("\\trowd\\trgaph100\\clbrdrb\\brdrs\\cellx1440\\cellx2880 "
                               "\\pard\\intbl Row%1 left\\cell Row%1 right\\par more\\cell\\row\r\n")
                    .arg(r);
    body += QStringLiteral("\\pard Outro");
    TRichTextLayout layout(254);
    layout.Load(Rtf(body));
    layout.SetWidth(2000);
    QTextTable* table = FirstTable(layout.Document());
    ASSERT_NE(table, nullptr);
    // Half the height: the first row that does not fit wholly goes on.
    const TRichTextLayout::TFit fit = layout.Fit(layout.Height() / 2, false);
    ASSERT_GE(fit.End, 0);
    const QTextTableCell cell = table->cellAt(fit.End);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(cell.column(), 0);
    EXPECT_EQ(fit.End, cell.firstPosition());
    const int row = cell.row();
    EXPECT_GT(row, 0);
    const QString rest = layout.TakeRest(fit.End);
    QTextDocument restDoc;
    ASSERT_TRUE(ReadRichText(rest, restDoc, 254));
    QTextTable* restTable = FirstTable(restDoc);
    ASSERT_NE(restTable, nullptr) << rest.toStdString();
    // Rows are counted from 0, so the row that goes on (index `row`) is "Row" row+1. For example,
    // with row 2, "Row3" to "Row6" continue: 4 rows, 6 - 2. "Row2 ", the last row of the page,
    // must not appear again.
    EXPECT_EQ(restTable->rows(), 6 - row);
    EXPECT_EQ(restTable->columns(), 2);
    const QString text = restDoc.toPlainText();
    EXPECT_FALSE(text.contains("Intro"));
    EXPECT_FALSE(text.contains(QStringLiteral("Row%1 ").arg(row)));
    for (int r = row + 1; r <= 6; ++r)
        EXPECT_TRUE(text.contains(QStringLiteral("Row%1 left").arg(r)) && text.contains(QStringLiteral("Row%1 right").arg(r))) << r;
    EXPECT_TRUE(text.contains("Outro"));
}

namespace {

// Where the first page of rtf ends when the whole text is laid out like
// `like` (the first line fits always): the page split before long texts
// were laid out a page at a time.
int WholeLayoutPageEnd(const QString& rtf, const QTextDocument& like, double height)
{
    // Reproduces the layout's settings (no document margin, design metrics, font, text option,
    // paint device and width) on a fresh document, so its lines break exactly as the layout's
    // would.
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(0);
    doc.setUseDesignMetrics(true);
    doc.setDefaultFont(like.defaultFont());
    doc.setDefaultTextOption(like.defaultTextOption());
    doc.documentLayout()->setPaintDevice(like.documentLayout()->paintDevice());
    doc.setTextWidth(like.textWidth());
    ReadRichText(rtf, doc, 254);
    // The first line of the text counts as fitting whatever its height, which matches Fit with its
    // second argument true.
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const double top = doc.documentLayout()->blockBoundingRect(b).top();
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            // A line overflows when its bottom, offset by its block's top, passes `height` by more
            // than half a pixel. The page then ends at that line's first character.
            if (top + line.rect().bottom() > height + 0.5 && !first)
                return b.position() + line.textStart();
            first = false;
        }
    }
    // -1 means the whole text fits, the same value Fit returns.
    return -1;
}

// Copies characters one by one with characterAt, so paragraph separators, object replacement
// characters and the characters tables add are kept. Comparisons therefore see the document's
// structure, not only its text.
QString RawCharacters(const QTextDocument& doc, int from, int to)
{
    QString text;
    for (int i = from; i < to; ++i)
        text += doc.characterAt(i);
    return text;
}

} // namespace

TEST(RichTextLayoutTest, LongTextsAreLaidOutAPageAtATimeWithTheSamePages)
{
    // One word of 100,000 letters (every line of it used to be measured to
    // the word's end, for every page again) and 45,000 characters of
    // formatted paragraphs.
    QString word;
    // The word is repeated alphabets until it reaches 100,000 letters. Without a blank it cannot
    // break at a word, so every line is cut inside it.
    while (word.size() < 100000)
        word += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString paragraphs;
    // Paragraphs of 60 words are added until the RTF passes 45,000 characters. Every tenth
    // paragraph has a picture and every seventh word is bold.
    for (int p = 0; paragraphs.size() < 45000; ++p) {
        paragraphs += QStringLiteral("\\pard\\sa120 ");
        if (p % 10 == 0)
            paragraphs += QStringLiteral("{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 ")
                          + PngHex(4, 3, Qt::green) + QStringLiteral("} ");
        for (int w = 0; w < 60; ++w)
            paragraphs += w % 7 == 3 ? QStringLiteral("\\b word%1\\b0  ").arg(p * 60 + w)
                                     : QStringLiteral("word%1 ").arg(p * 60 + w);
        paragraphs += QStringLiteral("\\par\r\n");
    }
    const struct
    {
        const char* Name;
        QString Text;
        bool CompareWithWholeLayout;
    } cases[] = {{"one word", word, false}, {"paragraphs", Rtf(paragraphs), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument whole;
        ReadRichText(c.Text, whole, 254);
        // characterCount includes the final paragraph mark, hence the -1.
        const QString expected = RawCharacters(whole, 0, whole.characterCount() - 1);

        TRichTextLayout layout(254);
        layout.Load(c.Text);
        layout.SetWidth(1500);
        const double height = 2500;
        // A text this long is laid out in a window. CharacterCount still reports the whole text's
        // count, while Document holds only the part laid out.
        EXPECT_TRUE(layout.IsWindowed());
        EXPECT_EQ(layout.CharacterCount(), whole.characterCount());
        QString printed;
        int pages = 0;
        for (;; ++pages) {
            ASSERT_LT(pages, 1000) << "no progress";
            // The rest is taken before Fit, so the whole-layout comparison starts where this page
            // starts.
            const QString rest = c.CompareWithWholeLayout ? layout.Rest() : QString();
            const TRichTextLayout::TFit fit = layout.Fit(height, true);
            // Only about a page is laid out.
            EXPECT_LT(layout.Document().characterCount(), 40000) << "page " << pages;
            if (c.CompareWithWholeLayout)
                EXPECT_EQ(fit.End, WholeLayoutPageEnd(rest, layout.Document(), height)) << "page " << pages;
            // The pictures of the part laid out come with it.
            for (QTextBlock b = layout.Document().begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat())
                        EXPECT_TRUE(layout.Document()
                                        .resource(QTextDocument::ImageResource,
                                                  QUrl(it.fragment().charFormat().toImageFormat().name()))
                                        .isValid());
            // The text is done when everything fits or the page end is at or past the last
            // character. The rest of the laid-out part is then printed whole.
            if (fit.End < 0 || fit.End >= layout.CharacterCount() - 1) {
                printed += RawCharacters(layout.Document(), 0, layout.Document().characterCount() - 1);
                break;
            }
            ASSERT_GT(fit.End, 0);
            // Keeps the page's characters and drops them from the layout. The next Fit starts at
            // the former End.
            printed += RawCharacters(layout.Document(), 0, fit.End);
            layout.DropBefore(fit.End);
        }
        EXPECT_GT(pages, 5);
        // Every character once, in order.
        EXPECT_EQ(printed.size(), expected.size());
        // EXPECT_TRUE of ==, rather than EXPECT_EQ, keeps a failure from printing two
        // 100,000-character strings.
        EXPECT_TRUE(printed == expected);
    }
}

namespace {

// Prints a text over pages of `height` as the rich-text objects do and
// checks each page against the rest of the text, written out and laid out
// whole: the page ends where it ends there, its last line at the same
// bottom, and the characters laid out follow the rest's. Returns the
// characters laid out over all pages (the work done).
qsizetype FlowComparedWithTheRestLaidOutWhole(const QString& rtf, int width, double height, int* pagesMade)
{
    // `layout` flows page by page. Each page, a fresh `reference` layout loads `layout`'s rest and
    // lays it out whole. Both are fitted to the same height, and End, Height and the characters
    // laid out must agree.
    TRichTextLayout layout(254);
    layout.Load(rtf);
    QTextDocument whole;
    ReadRichText(rtf, whole, 254);
    const QString expected = RawCharacters(whole, 0, whole.characterCount() - 1);
    QString printed;
    qsizetype laidOut = 0;
    for (int page = 0;; ++page) {
        // After 500 pages the flow is taken as stuck. *pagesMade is set only when the text runs
        // out.
        if (page >= 500) {
            ADD_FAILURE() << "no progress after " << page << " pages";
            break;
        }
        SCOPED_TRACE(page);
        // The width is set again on every page before Fit, and the reference gets the same width.
        layout.SetWidth(width);
        TRichTextLayout reference(254);
        reference.Load(layout.Rest());
        reference.SetWidth(width);
        const TRichTextLayout::TFit fit = layout.Fit(height, true);
        const TRichTextLayout::TFit expectedFit = reference.Fit(height, true);
        // The rest is short enough that the reference lays it out whole, which makes it the
        // yardstick.
        EXPECT_FALSE(reference.IsWindowed());
        EXPECT_EQ(fit.End, expectedFit.End);
        EXPECT_NEAR(fit.Height, expectedFit.Height, 0.01);
        // Counts the characters laid out each page, which shows how much work the windowed layout
        // does.
        laidOut += layout.Document().characterCount();
        // When everything fits, the comparison runs through the whole laid-out part. Otherwise it
        // runs up to the page end.
        const int through = fit.End < 0 ? layout.Document().characterCount() - 1 : fit.End;
        EXPECT_EQ(RawCharacters(layout.Document(), 0, through), RawCharacters(reference.Document(), 0, through));
        if (fit.End < 0 || fit.End >= layout.CharacterCount() - 1) {
            printed += RawCharacters(layout.Document(), 0, layout.Document().characterCount() - 1);
            *pagesMade = page + 1;
            break;
        }
        // A forced Fit that returns 0 before the end would loop forever, so it is reported and the
        // loop stops.
        if (fit.End <= 0) {
            ADD_FAILURE() << "nothing fitted";
            break;
        }
        printed += RawCharacters(layout.Document(), 0, fit.End);
        layout.DropBefore(fit.End);
    }
    // Every character once, in order (a table's frame and the paragraph it
    // stands in come again with each page of its rows).
    const auto text = [](QString s) {
        // A table cut over pages repeats its frame and the paragraph around it in each rest. These
        // structural characters are removed before the texts are compared.
        s.remove(QChar::ParagraphSeparator).remove(QChar(0xFDD0)).remove(QChar(0xFDD1));
        return s;
    };
    EXPECT_TRUE(text(printed) == text(expected)) << text(printed).size() << " of " << text(expected).size();
    return laidOut;
}

// With `merged`, every eleventh row's first cell is merged down over the
// two rows below it, and every thirteenth row is one cell over both columns.
QString TableOfRows(int rows, bool merged = false)
{
    // Colour 1 shades the second cell of every fifth row. Each row has padding of 60 twips left
    // and right, with units given as twips by \trpaddfl3 and \trpaddfr3, and framed top and
    // bottom.
    QString body = QStringLiteral("{\\colortbl ;\\red200\\green220\\blue255;}Intro\\par\r\n");
    for (int r = 1; r <= rows; ++r) {
        body += QStringLiteral("\\trowd\\trgaph100\\trpaddl60\\trpaddr60\\trpaddfl3\\trpaddfr3"
                               "\\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 ");
        // A 13th row has a single cell spanning 2880 twips and skips the other cases.
        if (merged && r % 13 == 0) {
            body += QStringLiteral("\\cellx2880 \\pard\\intbl Across %1\\cell\\row\r\n").arg(r);
            continue;
        }
        // With `merged`, \clvmgf starts a vertical merge on rows 1, 12, 23 and so on (r mod 11 =
        // 1), and the next two rows continue it with \clvmrg.
        if (merged && r % 11 == 1)
            body += QStringLiteral("\\clvmgf");
        else if (merged && (r % 11 == 2 || r % 11 == 3))
            body += QStringLiteral("\\clvmrg");
        body += QStringLiteral("\\cellx1440");
        body += r % 5 == 0 ? QStringLiteral("\\clcbpat1\\cellx2880 ") : QStringLiteral("\\cellx2880 ");
        body += QStringLiteral("\\pard\\intbl Row%1\\cell ").arg(r);
        // Every seventh row is taller: two paragraphs, or a text that wraps.
        if (r % 7 == 0)
            body += QStringLiteral("\\b Total\\b0\\par %1.00\\cell\\row\r\n").arg(r * 3);
        else if (r % 7 == 3)
            body += QStringLiteral("a text long enough to wrap in its cell %1\\cell\\row\r\n").arg(r);
        else
            body += QStringLiteral("%1.00\\cell\\row\r\n").arg(r * 3);
    }
    return Rtf(body + QStringLiteral("\\pard Outro\\par"));
}

} // namespace

TEST(RichTextLayoutTest, TablesAndManyParagraphsFlowAPageAtATimeWithTheSamePages)
{
    // Every ninth paragraph is a centred bold heading with space before and after. The rest have a
    // first-line indent.
    QString paragraphs;
    for (int p = 1; p <= 1000; ++p)
        paragraphs += p % 9 == 0 ? QStringLiteral("\\pard\\sb60\\sa120\\qc {\\b Heading %1}\\par\r\n").arg(p)
                                 : QStringLiteral("\\pard\\fi200 Paragraph %1 of many\\par\r\n").arg(p);
    QString mixed;
    // Eight parts, each 40 paragraphs then a 60-row table of three cells.
    for (int part = 0; part < 8; ++part) {
        for (int p = 0; p < 40; ++p)
            mixed += QStringLiteral("\\pard Before table %1, line %2\\par\r\n").arg(part).arg(p);
        for (int r = 0; r < 60; ++r)
            mixed += QStringLiteral("\\trowd\\trgaph80\\clbrdrb\\brdrs\\cellx2000\\cellx4000\\cellx6000 "
                                    "\\pard\\intbl T%1 R%2\\cell middle\\cell right\\cell\\row\r\n")
                         .arg(part)
                         .arg(r);
    }
    const struct
    {
        const char* Name;
        QString Text;
    } cases[] = {
        {"a table of 500 rows", TableOfRows(500)},
        {"a table of 500 rows with merged cells", TableOfRows(500, true)},
        {"1,000 paragraphs", Rtf(paragraphs)},
        {"tables between paragraphs", Rtf(mixed + QStringLiteral("\\pard End"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument whole;
        ReadRichText(c.Text, whole, 254);
        // The comparison lays out each rest whole, so the texts are kept under 32K characters.
        ASSERT_LT(whole.characterCount(), 32 * 1024) << "the rest is laid out whole for the comparison";
        int pages = 0;
        const qsizetype laidOut = FlowComparedWithTheRestLaidOutWhole(c.Text, 1500, 2500, &pages);
        EXPECT_GT(pages, 10);
        // Each page lays out about a page of the text (a few pages' worth at
        // most), not all of its rest.
        EXPECT_LT(laidOut, 3 * whole.characterCount() + 2048 * pages) << pages << " pages";
    }
}

TEST(RichTextLayoutTest, ARowWiderAndTallerThanThePageGoesAloneAndTheTextGoesOn)
{
    // 200 cells of an inch: a table may have 63, the rest share the last
    // cell and make it far taller than a page.
    const QString row = lm::test::RowOfCells(200);
    TRichTextLayout layout(254);
    layout.Load(Rtf(row + QStringLiteral("\\row\\pard After")));
    layout.SetWidth(1500);
    const double height = 2500;
    // The forced first Fit must move past the huge row (End above 0) even though it cannot fit the
    // page.
    const TRichTextLayout::TFit first = layout.Fit(height, true);
    ASSERT_GT(first.End, 0);
    layout.DropBefore(first.End);
    const TRichTextLayout::TFit second = layout.Fit(height, true);
    // After dropping the row, only "After" remains and it fits: End is -1.
    EXPECT_EQ(second.End, -1);
    EXPECT_EQ(layout.Document().toPlainText(), "After");
}

// Padding is read per side with units \trpaddf*3 (twips) and converted to screen pixels. Shading
// mixes the foreground into the background: 2500 is 25 %, so red over (200,220,255) gives 0.25 x
// 255 + 0.75 x 200 = 213.75, about 214, for red, then 165 and 191. \clshdng1000 with no colours is
// 10 % black over white: 255 x 0.9, about 230.
TEST(RtfReaderTest, CellBackgroundsAndPaddingAreReadAndWrittenBack)
{
    // Row padding in twips; the second cell coloured, the third red over
    // it in a quarter, the fourth a tenth black; a second row whose padding
    // units are null (\trpaddfl0): its left padding is not taken.
    const QString rtf = Rtf(QStringLiteral(
        "{\\colortbl ;\\red255\\green0\\blue0;\\red200\\green220\\blue255;}"
        "\\trowd\\trgaph108\\trpaddl144\\trpaddt30\\trpaddr72\\trpaddb45\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3"
        "\\cellx1440\\clcbpat2\\cellx2880\\clcfpat1\\clcbpat2\\clshdng2500\\cellx4320\\clshdng1000\\cellx5760 "
        "\\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row\r\n"
        "\\trowd\\trgaph108\\trpaddl200\\trpaddfl0\\cellx1440\\cellx2880 \\pard\\intbl C\\cell D\\cell\\row\r\n"
        "\\pard After"));
    QTextDocument doc;
    ASSERT_TRUE(ReadRichText(rtf, doc, 1440));
    QTextTable* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    const double screen = richtext::ScreenTwipsPerPixel();
    const QTextTableCellFormat a = table->cellAt(0, 0).format().toTableCellFormat();
    const QTextTableCellFormat b = table->cellAt(0, 1).format().toTableCellFormat();
    // The first cell names no background colour, so no background brush is set on it.
    EXPECT_FALSE(a.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(b.background().color(), QColor(200, 220, 255));
    EXPECT_EQ(table->cellAt(0, 2).format().background().color(), QColor(214, 165, 191));
    EXPECT_EQ(table->cellAt(0, 3).format().background().color(), QColor(230, 230, 230));
    for (const QTextTableCellFormat& f : {a, b}) {
        EXPECT_DOUBLE_EQ(f.leftPadding(), 144 / screen);
        EXPECT_DOUBLE_EQ(f.topPadding(), 30 / screen);
        EXPECT_DOUBLE_EQ(f.rightPadding(), 72 / screen);
        EXPECT_DOUBLE_EQ(f.bottomPadding(), 45 / screen);
    }
    // Sides the row does not state keep the space between cells.
    const QTextTableCellFormat c = table->cellAt(1, 0).format().toTableCellFormat();
    // \trpaddl200 comes with \trpaddfl0, so the left padding is ignored and the cell sets no
    // padding property for that side.
    EXPECT_FALSE(c.hasProperty(QTextFormat::TableCellLeftPadding));
    EXPECT_FALSE(c.hasProperty(QTextFormat::BackgroundBrush));

    QTextDocument back;
    const QString written = WriteRichText(doc, 1440);
    ASSERT_TRUE(ReadRichText(written, back, 1440));
    QTextTable* again = FirstTable(back);
    ASSERT_NE(again, nullptr) << written.toStdString();
    // The round trip must keep the shaded colours and padding. Cell formats are compared whole.
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < table->columns(); ++col)
            EXPECT_EQ(again->cellAt(r, col).format(), table->cellAt(r, col).format())
                << r << "," << col << "\n" << written.toStdString();
}

TEST(RtfReaderTest, PicturesOfOtherKindsAreReadAndWrittenBack)
{
    // A Windows metafile's records filling its window red, 2 x 1 inches.
    QByteArray wmf = QByteArray::fromHex("010009000003" "25000000" "0200" "08000000" "0000");
    wmf += QByteArray::fromHex("050000000b0200000000" "050000000c02e803d007"
                               "07000000fc020000ff0000000000" "040000002d010000"
                               "070000001b04e903d1070000" "0000" "030000000000");
    QImage blue(6, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray dibInfo, dibBits;
    // ImageToDib splits the image into a header part and pixel bits, which are concatenated as the
    // \dibitmap0 data.
    ImageToDib(blue, dibInfo, dibBits);
    // Each kind is read, checked for its shown size in twips and a colour at a quarter of the
    // width and half the height, then written and read back. The writer stores a metafile under
    // \emfblip and both bitmap kinds under \dibitmap0.
    const struct
    {
        const char* Kind;
        QString Picture;
        QSize Size;        // in twips, as read
        QRgb Middle;       // of the picture as the document shows it
        const char* Written;
    } cases[] = {
        {"wmetafile8", QStringLiteral("{\\pict\\wmetafile8\\picw5080\\pich2540 ") + QString::fromLatin1(wmf.toHex()) + "}",
         QSize(2880, 1440), qRgb(255, 0, 0), "\\emfblip"},
        {"dibitmap", QStringLiteral("{\\pict\\dibitmap0\\picw6\\pich4\\picwgoal600\\pichgoal400 ")
                         + QString::fromLatin1(QByteArray(dibInfo + dibBits).toHex()) + "}",
         QSize(600, 400), qRgb(0, 0, 255), "\\dibitmap0"},
        {"wbitmap", QStringLiteral("{\\pict\\wbitmap0\\picw16\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 "
                                   "00ff00ff}"),
         QSize(240, 30), qRgb(0, 0, 0), "\\dibitmap0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        QTextDocument doc;
        ASSERT_TRUE(ReadRichText(Rtf(QStringLiteral("a") + c.Picture + QStringLiteral("b")), doc));
        const QTextCharFormat f = FormatAt(doc, QString(QChar::ObjectReplacementCharacter));
        ASSERT_TRUE(f.isImageFormat());
        // The shown size is in screen pixels, so it is multiplied back to twips. Within one twip
        // covers rounding.
        EXPECT_NEAR(f.toImageFormat().width() * richtext::ScreenTwipsPerPixel(), c.Size.width(), 1);
        EXPECT_NEAR(f.toImageFormat().height() * richtext::ScreenTwipsPerPixel(), c.Size.height(), 1);
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2), c.Middle);
        // Written and read again, the picture is the same.
        const QString written = WriteRichText(doc);
        EXPECT_TRUE(written.contains(c.Written)) << written.left(300).toStdString();
        QTextDocument back;
        ASSERT_TRUE(ReadRichText(written, back));
        const QTextCharFormat g = FormatAt(back, QString(QChar::ObjectReplacementCharacter));
        // After the round trip the shown size must match within 0.1 pixel, and the stored picture
        // kind property must be the same.
        EXPECT_NEAR(g.toImageFormat().width(), f.toImageFormat().width(), 0.1);
        EXPECT_NEAR(g.toImageFormat().height(), f.toImageFormat().height(), 0.1);
        EXPECT_EQ(g.property(richtext::kPictureFormat), f.property(richtext::kPictureFormat));
        EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    }
}

namespace {

// Every side of a cell drawn, as word processors frame their tables.
const QString kFramed = QStringLiteral("\\clbrdrt\\brdrs\\brdrw15 \\clbrdrl\\brdrs\\brdrw15 "
                                       "\\clbrdrb\\brdrs\\brdrw15 \\clbrdrr\\brdrs\\brdrw15 ");

// A framed row: each cell is "<cell words>\cellx<edge>", then the texts of
// its cells.
QString FramedRow(const QStringList& cells, const QStringList& texts)
{
    // Each cell spec gets the four borders, then its own words (merge flags and \cellx), then a
    // blank. One text is expected per cell, and an empty text makes an empty cell, as the merged
    // continuations need.
    QString row = QStringLiteral("\\trowd\\trgaph108");
    for (const QString& cell : cells)
        row += kFramed + cell + u' ';
    row += QStringLiteral("\\pard\\intbl ");
    for (const QString& text : texts)
        row += text + QStringLiteral("\\cell ");
    return row + QStringLiteral("\\row\r\n");
}

// The laid-out rectangle of the paragraph whose text is `text`.
QRectF BlockRect(QTextDocument& doc, const QString& text)
{
    // Matches a block whose whole text equals `text`, the first in document order. Cell texts must
    // therefore be unique in a sample.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return doc.documentLayout()->blockBoundingRect(b);
    ADD_FAILURE() << "no paragraph " << text.toStdString();
    return {};
}

// Whether a line of dark pixels crosses the image between x0 and x1 at some
// y in [y0, y1] (horizontal), or between y0 and y1 at some x in [x0, x1]
// (vertical).
bool DarkLine(const QImage& image, Qt::Orientation orientation, int x0, int x1, int y0, int y1)
{
    // Horizontal lines are sought at each y from y0 to y1, counting dark pixels over x in [x0,
    // x1). Vertical lines swap the axes. A line needs three quarters dark: with x0 30 and x1 224
    // that is 145 of 194 pixels.
    const bool across = orientation == Qt::Horizontal;
    const int from = across ? y0 : x0, to = across ? y1 : x1;
    const int along0 = across ? x0 : y0, along1 = across ? x1 : y1;
    for (int at = from; at <= to; ++at) {
        int dark = 0;
        for (int s = along0; s < along1; ++s)
            dark += qGray(across ? image.pixel(s, at) : image.pixel(at, s)) < 128;
        if (dark >= (along1 - along0) * 3 / 4)
            return true;
    }
    return false;
}

QImage DrawnAt254(TRichTextLayout& layout, int width, int height)
{
    // Draws the whole layout at 254 dpi on a white image, with canvas pixels equal to layout
    // pixels, so block rectangles can be used as image coordinates.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 254, 254);
    layout.Draw(canvas, TRect(0, 0, width, height), layout.Height());
    return image;
}

} // namespace

// Each row keeps its own cell edges even where rows differ in cell count or width. The text block
// must span the cell minus the 108-twip gap on both sides. For example, B1 is at 1440 x 254 / 1440
// + 19.05 = 273.05 and 254 - 38.1 = 215.9 wide.
TEST(RichTextLayoutTest, RowsOfDifferentCellsPrintEachCellAtItsOwnEdges)
{
    // Edges in twips; at 254 dpi an inch (1440 twips) is 254 pixels and the
    // gap of 108 twips on either side of a cell's text 19 pixels.
    const QStringList kThree = {"\\cellx1440", "\\cellx2880", "\\cellx4320"};
    const struct
    {
        const char* Name;
        QString Body;
        std::vector<std::tuple<QString, int, int>> Cells;   // text, left and right edge
    } cases[] = {
        {"a wide header row over rows of three",
         FramedRow({"\\cellx4320"}, {"Header"}) + FramedRow(kThree, {"A1", "B1", "C1"})
             + FramedRow(kThree, {"A2", "B2", "C2"}),
         {{"Header", 0, 4320}, {"A1", 0, 1440}, {"B1", 1440, 2880}, {"C1", 2880, 4320}, {"C2", 2880, 4320}}},
        {"rows of two and of three cells",
         FramedRow({"\\cellx2160", "\\cellx4320"}, {"L1", "R1"}) + FramedRow(kThree, {"a", "b", "c"})
             + FramedRow({"\\cellx2160", "\\cellx4320"}, {"L3", "R3"}),
         {{"L1", 0, 2160}, {"R1", 2160, 4320}, {"a", 0, 1440}, {"b", 1440, 2880}, {"c", 2880, 4320},
          {"R3", 2160, 4320}}},
        {"a short row under a long one, and over it",
         FramedRow({"\\cellx2000"}, {"Top"})
             + FramedRow({"\\cellx1440", "\\cellx2880", "\\cellx5760"}, {"x", "y", "z"})
             + FramedRow({"\\cellx2000"}, {"Short"}),
         {{"Top", 0, 2000}, {"x", 0, 1440}, {"y", 1440, 2880}, {"z", 2880, 5760}, {"Short", 0, 2000}}},
        {"rows that begin at their own \\trleft (one left of the margin begins at it)",
         FramedRow({"\\cellx2880", "\\cellx4320"}, {"L0", "R0"})
             + FramedRow({"\\cellx3600", "\\cellx5040"}, {"L1", "R1"}).replace("\\trowd", "\\trowd\\trleft720")
             + FramedRow({"\\cellx2520", "\\cellx3960"}, {"L2", "R2"})
                   .replace("\\trowd", "\\trowd\\trleft-360"),
         {{"L0", 0, 2880}, {"R0", 2880, 4320}, {"L1", 720, 3600}, {"R1", 3600, 5040}, {"L2", 0, 2520},
          {"R2", 2520, 3960}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRichTextLayout layout(254);
        layout.Load(Rtf(c.Body + QStringLiteral("\\pard After")));
        layout.SetWidth(2000);
        // 108 twips at 254 dpi: 108 x 254 / 1440 = 19.05 pixels.
        const double gap = 108 * 254 / 1440.0;
        for (const auto& [text, left, right] : c.Cells) {
            SCOPED_TRACE(text.toStdString());
            const QRectF r = BlockRect(layout.Document(), text);
            // (Within the frame's width, and a pixel the grid's columns round.)
            EXPECT_NEAR(r.left(), left * 254 / 1440.0 + gap, 3.5);
            EXPECT_NEAR(r.width(), (right - left) * 254 / 1440.0 - 2 * gap, 3.5);
        }
        EXPECT_TRUE(layout.Document().toPlainText().endsWith("After"));
    }
}

namespace {

// A cell merged across two columns (\clmgf, \clmrg) over a row whose first
// cell is merged down into the row below (\clvmgf, \clvmrg); all framed.
QString MergedCellsSample()
{
    // The first row's first two cells merge into "Wide" across 2880 twips. The second row's first
    // cell merges down into the third row, whose empty first cell is the continuation.
    return Rtf(FramedRow({"\\clmgf\\cellx1440", "\\clmrg\\cellx2880", "\\cellx4320"}, {"Wide", "", "R1"})
               + FramedRow({"\\clvmgf\\cellx1440", "\\cellx2880", "\\cellx4320"}, {"Tall", "B2", "C2"})
               + FramedRow({"\\clvmrg\\cellx1440", "\\cellx2880", "\\cellx4320"}, {"", "B3", "C3"})
               + QStringLiteral("\\pard After"));
}

} // namespace

TEST(RichTextLayoutTest, MergedCellsPrintAsOneCellFramedOnlyOutside)
{
    TRichTextLayout layout(254);
    layout.Load(MergedCellsSample());
    layout.SetWidth(1500);
    QTextDocument& doc = layout.Document();
    QTextTable* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    // Merges become Qt spans: two columns for "Wide", two rows for "Tall".
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(1, 0).rowSpan(), 2);
    // Each merged cell holds its text once, and nothing else.
    EXPECT_EQ(doc.toPlainText().count("Wide"), 1);
    EXPECT_EQ(doc.toPlainText().count("Tall"), 1);
    // The wide cell holds exactly its four letters. The continuation cell's empty text adds no
    // paragraph.
    EXPECT_EQ(table->cellAt(0, 0).lastPosition() - table->cellAt(0, 0).firstPosition(), 4);
    // Row 2 column 0 is covered by the tall cell, so Qt returns the same cell there.
    EXPECT_EQ(table->cellAt(2, 0).firstPosition(), table->cellAt(1, 0).firstPosition());
    const double gap = 108 * 254 / 1440.0;
    EXPECT_NEAR(BlockRect(doc, "Wide").width(), 508 - 2 * gap, 3);

    const QImage image = DrawnAt254(layout, 1000, int(layout.Height()) + 20);
    if (qEnvironmentVariableIsSet("LM_RICHTEXT_SHOTS"))
        image.save(qEnvironmentVariable("LM_RICHTEXT_SHOTS") + "/merged.png");
    const QRectF wide = BlockRect(doc, "Wide"), b2 = BlockRect(doc, "B2"), b3 = BlockRect(doc, "B3");
    // No line between the halves of the wide cell; one between B2 and C2.
    EXPECT_FALSE(DarkLine(image, Qt::Vertical, 254 - 6, 254 + 6, int(wide.top()), int(wide.bottom())));
    EXPECT_TRUE(DarkLine(image, Qt::Vertical, 254 - 6, 254 + 6, int(b2.top()), int(b2.bottom())));
    // No line across the tall cell between its rows; one between B2 and B3.
    EXPECT_FALSE(DarkLine(image, Qt::Horizontal, 30, 224, int(b2.bottom()), int(b3.top())));
    EXPECT_TRUE(DarkLine(image, Qt::Horizontal, 284, 478, int(b2.bottom()), int(b3.top())));
    // The outside is framed: the wide cell's right edge, the tall cell's bottom.
    EXPECT_TRUE(DarkLine(image, Qt::Vertical, 508 - 6, 508 + 6, int(wide.top()), int(wide.bottom())));
    EXPECT_TRUE(DarkLine(image, Qt::Horizontal, 30, 224, int(b3.bottom()), int(b3.bottom()) + 40));
}

TEST(RtfWriterTest, MergedCellsAndRowsOfDifferentCellsAreWrittenBackAsRead)
{
    // One sample with column and row spans, and one whose rows have two and then three cells. The
    // round trip must keep the grid, its widths, every cell's position, span and format.
    const QString samples[] = {
        MergedCellsSample(),
        Rtf(FramedRow({"\\cellx2160", "\\cellx4320"}, {"L1", "R1"})
            + FramedRow({"\\cellx1440", "\\cellx2880", "\\cellx4320"}, {"a", "b", "c"})),
    };
    for (const QString& rtf : samples) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRichText(rtf, doc, 1440));
        const QString written = WriteRichText(doc, 1440);
        QTextDocument back;
        ASSERT_TRUE(ReadRichText(written, back, 1440));
        EXPECT_EQ(back.toPlainText(), doc.toPlainText()) << written.toStdString();
        QTextTable* table = FirstTable(doc);
        QTextTable* again = FirstTable(back);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(again, nullptr) << written.toStdString();
        ASSERT_EQ(again->rows(), table->rows());
        ASSERT_EQ(again->columns(), table->columns()) << written.toStdString();
        EXPECT_EQ(again->format().columnWidthConstraints(), table->format().columnWidthConstraints());
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell a = table->cellAt(r, c), b = again->cellAt(r, c);
                EXPECT_EQ(std::tuple(b.row(), b.column(), b.rowSpan(), b.columnSpan()),
                          std::tuple(a.row(), a.column(), a.rowSpan(), a.columnSpan()))
                    << r << "," << c << "\n" << written.toStdString();
                EXPECT_EQ(b.format(), a.format()) << r << "," << c;
            }
    }
}

TEST(RichTextLayoutTest, RowsMergedDownFlowTogetherOntoTheNextPage)
{
    // Rows 4 to 6 share a cell merged down over them: they go to a page
    // whole. The last row is one cell over both columns.
    QString body = QStringLiteral("Intro\\par\r\n");
    for (int r = 1; r <= 8; ++r) {
        // Rows 4, 5 and 6 share a merged first cell, "Group". Rows 5 and 6 have empty first texts
        // as continuations. The single-cell "Across" row follows.
        const bool below = r == 5 || r == 6;
        const QString first = r == 4 ? QStringLiteral("\\clvmgf") : below ? QStringLiteral("\\clvmrg") : QString();
        const QString text = r == 4 ? QStringLiteral("Group") : below ? QString() : QStringLiteral("Row%1").arg(r);
        body += FramedRow({first + "\\cellx1440", "\\cellx2880"}, {text, QStringLiteral("Right%1").arg(r)});
    }
    body += FramedRow({"\\cellx2880"}, {"Across"});
    body += QStringLiteral("\\pard Outro");
    // The same checks run with the whole text laid out and with the page-at-a-time layout.
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "laid out a page at a time" : "laid out whole");
        TRichTextLayout layout(254);
        layout.Load(Rtf(body));
        layout.SetWidth(2000);
        QTextDocument& doc = layout.Document();
        // A page that ends in row 5.
        const double height = (BlockRect(doc, "Right5").top() + BlockRect(doc, "Right5").bottom()) / 2;
        if (windowed)
            layout.DropBefore(0);   // from here on the rest is laid out a page at a time
        const TRichTextLayout::TFit fit = layout.Fit(height, false);
        ASSERT_GE(fit.End, 0);
        QTextTable* table = FirstTable(layout.Document());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->cellAt(fit.End).row(), 3) << "the page ends before the rows merged down";
        const QString rest = layout.TakeRest(fit.End);
        QTextDocument restDoc;
        ASSERT_TRUE(ReadRichText(rest, restDoc, 254));
        QTextTable* restTable = FirstTable(restDoc);
        ASSERT_NE(restTable, nullptr) << rest.toStdString();
        // Rows 4 to 8 plus "Across" make 6 rows in the rest. The group keeps its three-row span,
        // and the last row its span over both columns.
        EXPECT_EQ(restTable->rows(), 6) << rest.toStdString();
        EXPECT_EQ(restTable->cellAt(0, 0).rowSpan(), 3) << rest.toStdString();
        EXPECT_EQ(restTable->cellAt(5, 0).columnSpan(), 2) << rest.toStdString();
        EXPECT_EQ(restDoc.toPlainText().count("Group"), 1) << rest.toStdString();
        EXPECT_EQ(restDoc.toPlainText().count("Across"), 1) << rest.toStdString();
        EXPECT_TRUE(restDoc.toPlainText().contains("Right4") && restDoc.toPlainText().contains("Outro"));
    }
}

TEST(RichTextLayoutTest, RowsMergedDownOverMoreThanAPageFlowOverPagesWithNoRowLost)
{
    // The first cell is merged down over all 120 rows (some taller, one
    // with a cell of its own merged down inside the group): they cannot go
    // to one page together, so they go as far as each page holds.
    QString body = QStringLiteral("Intro\\par\r\n");
    // Row 0 starts a merge down that every later row continues, so the group is taller than any
    // page. Rows 40 and 41 merge their second cells inside it. Every ninth row from 4 has two
    // paragraphs.
    for (int r = 0; r < 120; ++r) {
        const QString first = r == 0 ? QStringLiteral("\\clvmgf") : QStringLiteral("\\clvmrg");
        const QString second = r == 40 ? QStringLiteral("\\clvmgf") : r == 41 ? QStringLiteral("\\clvmrg") : QString();
        const QString text = r % 9 == 4 ? QStringLiteral("Row %1\\par second line").arg(r) : QStringLiteral("Row %1").arg(r);
        body += FramedRow({first + "\\cellx1440", second + "\\cellx2880"}, {r == 0 ? "Group" : "", r == 41 ? "" : text});
    }
    const QString rtf = Rtf(body + QStringLiteral("\\pard Outro"));
    int pages = 0;
    // The page flow is compared with whole layouts of each rest page by page, as in the tables
    // test above.
    FlowComparedWithTheRestLaidOutWhole(rtf, 1500, 1200, &pages);
    // A page that held the group cut at its bottom would print fewer pages
    // than its height fills.
    TRichTextLayout whole(254);
    whole.Load(rtf);
    whole.SetWidth(1500);
    // If the group were pushed or cut short each page, fewer pages would be printed than the whole
    // height divided by the page height needs.
    EXPECT_GE(pages, int(std::ceil(whole.Height() / 1200))) << whole.Height();
}

TEST(RichTextLayoutTest, ARowShorterThanTheTableHasNoFrameBeyondItsLastCell)
{
    // Rows 1 and 2 end at 6000 twips, row 3 at 7000 (at 254 dpi, 1058 and
    // 1235 pixels); the row after the table's right edge is short again.
    const QString rtf = Rtf(FramedRow({"\\cellx2000", "\\cellx4000", "\\cellx6000"}, {"r1c1", "r1c2", "r1c3"})
                            + FramedRow({"\\cellx3000", "\\cellx6000"}, {"r2c1", "r2c2"})
                            + FramedRow({"\\cellx1500", "\\cellx7000"}, {"short", "long"})
                            + FramedRow({"\\cellx6000"}, {"r4"}) + QStringLiteral("\\pard After"));
    TRichTextLayout layout(254);
    layout.Load(rtf);
    layout.SetWidth(1400);
    QTextDocument& doc = layout.Document();
    const QImage image = DrawnAt254(layout, 1400, int(layout.Height()) + 20);
    if (qEnvironmentVariableIsSet("LM_RICHTEXT_SHOTS"))
        image.save(qEnvironmentVariable("LM_RICHTEXT_SHOTS") + "/short-rows.png");
    // Integer division rounds down: 6000 x 254 / 1440 gives 1058 pixels.
    const int edge6000 = 6000 * 254 / 1440, edge7000 = 7000 * 254 / 1440;
    // Rows 1, 2 and 4 end at 6000 twips. Each must be ruled there, with no line at the 7000-twip
    // edge and no horizontal line between the two edges within its height.
    for (const char* text : {"r1c3", "r2c2", "r4"}) {
        SCOPED_TRACE(text);
        const QRectF cell = BlockRect(doc, text);
        // The row's own right edge is framed; nothing right of it.
        EXPECT_TRUE(DarkLine(image, Qt::Vertical, edge6000 - 6, edge6000 + 6, int(cell.top()), int(cell.bottom())));
        EXPECT_FALSE(DarkLine(image, Qt::Vertical, edge7000 - 6, edge7000 + 6, int(cell.top()), int(cell.bottom())));
        // The band is kept 10 pixels in from either edge and 4 pixels in from the cell's top and
        // bottom, so the row's own borders do not count.
        EXPECT_FALSE(DarkLine(image, Qt::Horizontal, edge6000 + 10, edge7000 - 10, int(cell.top()) + 4,
                              int(cell.bottom()) - 4));
    }
    const QRectF longCell = BlockRect(doc, "long");
    // Only row 3 reaches 7000 twips, and its "long" cell is ruled there.
    EXPECT_TRUE(DarkLine(image, Qt::Vertical, edge7000 - 6, edge7000 + 6, int(longCell.top()), int(longCell.bottom())));
}
